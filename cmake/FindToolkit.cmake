# The FLTK 1.3 library as the imported target "fltk".
#
# FLTK's own CMake package file (/usr/lib/fltk) names the fluid program as an imported target
# and fails when it is missing; Debian's libfltk1.3-dev only recommends the fluid package, and
# the game never uses it. The header and the library are all the build needs.
#
# The program links Debian's static libfltk.a (position-independent code, so it goes into a PIE),
# which costs the start less than the shared library: the loader maps one library fewer and
# binds none of the toolkit's own symbols (some 900 look-ups), and the program carries only the
# parts of the toolkit it uses. The X libraries the toolkit calls come along by name.
# -DQUILLARK_STATIC_TOOLKIT=OFF links the shared library instead.
#
# The X11 backend reaches into a few private parts of the toolkit (backends/x11/toolkit_version.h
# lists how); they are known to be right for FLTK 1.3.8 only, so any other version stops here.
set(QUILLARK_TOOLKIT_VERSION 1.3.8)
option(QUILLARK_STATIC_TOOLKIT "Link FLTK's static library" ON)
find_path(FLTK_INCLUDE_DIR FL/Fl.H REQUIRED)
# Each kind has a cache entry of its own, so a build folder that changes the option finds anew.
if(QUILLARK_STATIC_TOOLKIT)
    find_library(FLTK_STATIC_LIBRARY NAMES libfltk.a REQUIRED)
    set(FLTK_LIBRARY ${FLTK_STATIC_LIBRARY})
else()
    find_library(FLTK_SHARED_LIBRARY fltk REQUIRED)
    set(FLTK_LIBRARY ${FLTK_SHARED_LIBRARY})
endif()

file(STRINGS ${FLTK_INCLUDE_DIR}/FL/Enumerations.H version_lines
    REGEX "^#define FL_(MAJOR|MINOR|PATCH)_VERSION[ \t]+[0-9]+")
set(found_version "")
foreach(part MAJOR MINOR PATCH)
    string(REGEX MATCH "FL_${part}_VERSION[ \t]+([0-9]+)" match "${version_lines}")
    list(APPEND found_version ${CMAKE_MATCH_1})
endforeach()
list(JOIN found_version "." found_version)
if(NOT found_version VERSION_EQUAL QUILLARK_TOOLKIT_VERSION)
    message(FATAL_ERROR "FLTK ${found_version} found in ${FLTK_INCLUDE_DIR}, but the X11 backend "
        "is written for FLTK ${QUILLARK_TOOLKIT_VERSION} (Debian 12's libfltk1.3-dev): see "
        "backends/x11/toolkit_version.h for the private parts to check before moving on.")
endif()

add_library(fltk UNKNOWN IMPORTED)
set_target_properties(fltk PROPERTIES
    IMPORTED_LOCATION "${FLTK_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${FLTK_INCLUDE_DIR}")
if(QUILLARK_STATIC_TOOLKIT)
    foreach(part Xrender Xcursor Xfixes Xext Xinerama)
        if(NOT TARGET X11::${part})
            message(FATAL_ERROR "lib${part} for the static FLTK is missing (scripts/setup "
                "installs it), or configure with -DQUILLARK_STATIC_TOOLKIT=OFF")
        endif()
    endforeach()
    set_property(TARGET fltk PROPERTY INTERFACE_LINK_LIBRARIES
        X11::Xrender X11::Xcursor X11::Xfixes X11::Xext X11::Xinerama PkgConfig::XFT X11::X11
        ${CMAKE_DL_LIBS} m)
endif()
message(STATUS "FLTK ${found_version}: ${FLTK_LIBRARY}")
