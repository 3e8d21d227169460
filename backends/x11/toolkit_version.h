// The toolkit version that the backend's few reaches into private parts were written for. Each
// such place says so with QUILLARK_TOOLKIT_INTERNAL, which stops the build on any other version.
#pragma once

#include <FL/Enumerations.H>

#define QUILLARK_TOOLKIT_WRITTEN_FOR 10308 // FLTK 1.3.8

#define QUILLARK_TOOLKIT_INTERNAL(what)                                                            \
    static_assert(FL_MAJOR_VERSION * 10000 + FL_MINOR_VERSION * 100 + FL_PATCH_VERSION             \
            == QUILLARK_TOOLKIT_WRITTEN_FOR,                                                       \
        what " uses a private part of FLTK 1.3.8; check it against this FLTK version, then "       \
             "update QUILLARK_TOOLKIT_WRITTEN_FOR in backends/x11/toolkit_version.h")
