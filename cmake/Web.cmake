# The web build, made with Debian's Emscripten (emcmake cmake -S . -B build-web): included by the
# top-level CMakeLists.txt instead of the Linux build. It builds the portable core (utf8/, rng/,
# the component API, the game) as WebAssembly with its unit tests, which ctest runs under node;
# the browser's clock (backends/web); the page's shell, fonts and pictures; the benchmark's floor
# page; and the page tests, which drive Debian's Chromium (tests/web). scripts/setup-web installs
# what it needs.

# Small: the desktop's default build type would keep debugging information in the .wasm.
if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    set(CMAKE_BUILD_TYPE MinSizeRel)
endif()
# And with exceptions: Emscripten 3.1.6 turns them off unless asked, and a throw would
# then escape every handler instead of reaching the error box.
add_compile_options(-Oz -fexceptions)
add_link_options(-Oz -fexceptions)

# Mends of Debian's Emscripten 3.1.6 (../shared/notes/web.md):
# - its JavaScript optimizer (run from -O1 on, at every link) finds acorn only on this path;
find_program(QUILLARK_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
# - node 20 cannot fetch() the .wasm from a file path, and rejects the emulator flag emcmake
#   sets (--experimental-wasm-threads), so tests are run with this instead;
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLARK_NODE};--no-experimental-fetch)
# - an .html output (the backend's page) crashes Debian's HTML minifier: link it with
#   -sMINIFY_HTML=0 (QUILLARK_WEB_HTML_FLAGS).
set(QUILLARK_WEB_HTML_FLAGS -sMINIFY_HTML=0)

# The build's tools run on Debian's Python, which has FontForge and the websocket client.
find_program(QUILLARK_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

include(cmake/EmbedText.cmake)
add_subdirectory(utf8)
add_subdirectory(rng)
add_subdirectory(components)
add_subdirectory(quillark)
add_subdirectory(backends/web)
add_subdirectory(bench/web)

if(QUILLARK_TESTS)
    enable_testing()
    add_subdirectory(tests/web)
endif()
