# The Linux build on X11: Debian's hardening flags, where a game installs, and the libraries the
# X11 backend and the accessibility module need. Included by the top-level CMakeLists.txt before
# the portable core.
include(cmake/DebianBuildFlags.cmake)
include(GNUInstallDirs)
# A game goes where Debian puts games: <prefix>/games. A prefix whose games folder is not on the
# PATH can take bin instead.
set(QUILLARK_INSTALL_GAMESDIR games CACHE STRING "Folder under the prefix for the program")
# install_dropping_comment(<installed file under the prefix>): a stripped install (cmake
# --install --strip, and CPack's) also drops the compiler's version notes in .comment, as
# Debian's own package builds do.
function(install_dropping_comment file)
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}\"
                COMMAND_ERROR_IS_FATAL ANY)
        endif()")
endfunction()
find_package(PkgConfig REQUIRED)
pkg_check_modules(XFT REQUIRED IMPORTED_TARGET xft fontconfig)
find_package(X11 REQUIRED)
include(cmake/FindToolkit.cmake)
