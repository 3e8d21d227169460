# The Windows build, made on Debian with mingw-w64 (cmake/toolchains) and tested under Wine:
# its settings, included by the top-level CMakeLists.txt before the portable core, which it then
# builds with the Win32 backend, the program's Windows resources, the bare Win32 floor program,
# the accessibility probe, and the tests that run them.
#
# Every executable is linked statically (it imports only DLLs that come with Windows); programs
# with a window use the GUI subsystem. For 64-bit builds, ctest runs the test executables under
# Wine through tests/windows/wine-run (a prefix and a display of its own, a time limit).
enable_language(RC)
add_link_options(-static -static-libgcc -static-libstdc++)
# Unicode throughout: TCHAR is wchar_t, the W functions are the ones named.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
# Windows 7 and later (LCMapStringEx, the invariant locale's case mapping).
add_compile_definitions(_WIN32_WINNT=0x0601)
# The generator's test reads the local time with POSIX localtime_r, which mingw-w64 declares
# (over the C runtime's localtime_s) when asked for the POSIX thread-safe functions.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS=200112L)

# Tests run Windows programs under Wine's 64-bit loader; 32-bit ones would need an emulator (see
# the README's "Windows" section), so an i686 build is built and checked, not run.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(QUILLARK_WINDOWS_ARCH x86_64)
    set(QUILLARK_WINE_RUNS ON)
else()
    set(QUILLARK_WINDOWS_ARCH i686)
    set(QUILLARK_WINE_RUNS OFF)
endif()

# What the program's version resource, the installer and the installed-programs list say of it.
set(QUILLARK_PUBLISHER "The Quillark developers")
set(QUILLARK_DESCRIPTION "Quillark, a number-guessing game")
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE QUILLARK_COPYRIGHT REGEX "^Copyright" LIMIT_COUNT 1)
# Windows numbers versions in four parts: 1.01 (major 1, minor 01) is 1.1.0.0. Every version field
# Windows shows (the program's and the installer's version information, the installed-programs
# entry) says 1.1.0.0, numbers and strings alike; texts for people name the release 1.01.
math(EXPR minor "${PROJECT_VERSION_MINOR}")
set(QUILLARK_VERSION_QUAD "${PROJECT_VERSION_MAJOR},${minor},0,0")
set(QUILLARK_VERSION_QUAD_DOTS "${PROJECT_VERSION_MAJOR}.${minor}.0.0")

# Where the package test (packaging/windows) puts the zip and the installer.
set(QUILLARK_WINDOWS_PACKAGES ${CMAKE_BINARY_DIR}/packaging/windows/out)

# quillark_gui_program(<target>): a windowed program (no console), stripped.
function(quillark_gui_program target)
    target_link_options(${target} PRIVATE -mwindows -s)
endfunction()
