// Parts of the component layer that need no display: the title a program file path gives.
#include "platform/application.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ProgramTitle, IsTheFileNameCutAtItsFirstDotLowerCaseButTheFirstLetter)
{
    struct Row {
        const char* path;
        const char* title;
    };
    for (const Row& r : {
             Row { "/usr/bin/quillark", "quillark" },
             Row { "/x/QUILLARK.EXE", "Quillark" },
             Row { "/a.b/Name.tar.gz", "Name" }, // a dot in a folder does not cut
             Row { "quillark", "quillark" }, // no folder at all
             Row { "./Quillark", "Quillark" },
             Row { "/opt/MyGame", "Mygame" },
             Row { "/x/qUILLARK", "quillark" }, // the first letter stays as it is
             Row { "/x/Quill-Ark2.bin", "Quill-ark2" },
             Row { "/x/A", "A" },
             Row { "/x/.hidden", "" }, // the first dot is the first character
             Row { "/usr/bin/", "" }, // a folder names no file
             Row { "", "" },
         }) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(TitleFromProgramPath(r.path), r.title);
    }
}

} // namespace
