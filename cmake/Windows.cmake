# The Windows build, made on Debian with mingw-w64 (cmake/toolchains) and tested under Wine.
# Included by the top-level CMakeLists.txt instead of the Linux build: it builds what needs no
# toolkit (utf8/, rng/, the component API, the game), the Win32 backend, the program's Windows
# resources, the bare Win32 floor program, the accessibility probe, and the tests that run them.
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
# The random generator and its test read the local time with POSIX localtime_r, which mingw-w64
# declares (over the C runtime's localtime_s) when asked for the POSIX thread-safe functions.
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

include(cmake/EmbedText.cmake)
# What every platform shares: the generator, UTF-8, the component API, the game; then the
# component layer's Win32 backend.
add_subdirectory(utf8)
add_subdirectory(rng)
add_subdirectory(components)
add_subdirectory(quillark)
add_subdirectory(backends/win32)

# quillark_gui_program(<target>): a windowed program (no console), stripped.
function(quillark_gui_program target)
    target_link_options(${target} PRIVATE -mwindows -s)
endfunction()

if(QUILLARK_TESTS)
    enable_testing()
endif()
add_subdirectory(app/windows)
# The game itself. Its file name is the title of its error box.
add_executable(quillark ${PROJECT_SOURCE_DIR}/app/main.cpp)
embed_text(quillark kMAINICON ${PROJECT_SOURCE_DIR}/app/MAINICON.xpm)
target_link_libraries(quillark PRIVATE qk_game qk_win32 qk_windows_resources)
quillark_gui_program(quillark)
# The linker's map: the notices shipped with the program are checked against the libraries in it.
target_link_options(quillark PRIVATE -Wl,-Map=${CMAKE_BINARY_DIR}/quillark.map)
add_subdirectory(bench/windows)
add_subdirectory(tests/windows)
add_subdirectory(packaging/windows)
