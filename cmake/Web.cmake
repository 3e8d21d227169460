# The web build, made with Debian's Emscripten (emcmake cmake -S . -B build-web): its settings,
# included by the top-level CMakeLists.txt before the portable core, which it then builds as
# WebAssembly with the web backend into the game's page (backends/web, app/), with its unit
# tests under node, the benchmark's floor page, the page tests in Debian's Chromium (tests/web)
# and the delivered files (packaging/web). scripts/setup-web installs what it needs.

# Small: the desktop's default build type would keep debugging information in the .wasm.
if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    set(CMAKE_BUILD_TYPE MinSizeRel)
endif()
# And with exceptions: Emscripten 3.1.6 turns them off unless asked, and a throw would
# then escape every handler instead of reaching the error box.
set(QUILLARK_WEB_EXCEPTIONS -fwasm-exceptions CACHE STRING
    "How exceptions are compiled: -fwasm-exceptions (native, smaller) or -fexceptions (in JavaScript)")
set(QUILLARK_WEB_OPTIMIZE -Oz CACHE STRING "How the WebAssembly is optimised: -Oz (smallest), -Os, -O2")
add_compile_options(${QUILLARK_WEB_OPTIMIZE} ${QUILLARK_WEB_EXCEPTIONS})
add_link_options(${QUILLARK_WEB_OPTIMIZE} ${QUILLARK_WEB_EXCEPTIONS})
# Small, too: the program asks no object its type (no dynamic_cast, no typeid), so it carries no
# type names or type tables but those of the exceptions it throws; and the linker sees the whole
# program at once, so that what no path reaches goes.
add_compile_options(-fno-rtti -flto)
add_link_options(-fno-rtti -flto)

# Mends of Debian's Emscripten 3.1.6 (../shared/notes/web.md):
# - its JavaScript optimizer (run from -O1 on, at every link) finds acorn only on this path;
find_program(QUILLARK_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
# - node 20 cannot fetch() the .wasm from a file path, and rejects the emulator flag emcmake
#   sets (--experimental-wasm-threads), so tests are run with this instead.
# (Its HTML minifier crashes too: the pages are assembled by backends/web/shell/assemble.py.)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLARK_NODE};--no-experimental-fetch)

# The build's tools run on Debian's Python, which has FontForge and the websocket client.
find_program(QUILLARK_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
