// Parts of the component layer and its X11 platform that need no display: the title a program
// file path gives, the density a resource asks for, XPM pictures as the toolkit gets them.
#include "backends/x11/fonts.h"
#include "backends/x11/xpm.h"
#include "components/application.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(ProgramTitle, IsTheFileNameCutAtItsFirstDotLowerCaseButTheFirstLetter)
{
    // Letter case by the platform's Unicode mapping; no display is needed for it.
    std::unique_ptr<backend::Platform> platform = backend::CreatePlatform();
    auto lowerCase = [&](char32_t c) { return platform->LowerCase(c); };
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
             // Every script with letter case, by Unicode's mapping.
             Row { "/x/M\u00dcNCHEN.EXE", "M\u00fcnchen" },
             Row { "/x/\u00c4PFEL", "\u00c4pfel" },
             Row { "/x/\u0416\u0418\u0412", "\u0416\u0438\u0432" },
             Row { "/x/\u03a3\u039f\u03a6\u0399\u0391", "\u03a3\u03bf\u03c6\u03b9\u03b1" },
             Row { "/x/A\u10A0\u13A0\U00010400", "A\u2D00\uAB70\U00010428" },
             Row { "/x/\u65e5\u672c", "\u65e5\u672c" }, // no case: as it is
             // Bytes that are no UTF-8 become U+FFFD.
             Row { "/x/A\xff\xc3"
                   "B",
                 "A\ufffd\ufffdb" },
             Row { "/x/\xe9T\xc3\xa9", "\ufffdt\u00e9" },
         }) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(TitleFromProgramPath(r.path, lowerCase), r.title);
    }
}

TEST(ScreenDensity, XftDpiIsReadAsANumberAndKeptInTheSaneRange)
{
    struct Row {
        const char* value;
        int dpi;
    };
    for (const Row& r : {
             Row { nullptr, 96 }, // unset
             Row { "96", 96 },
             Row { "144", 144 },
             Row { "120.4", 120 },
             Row { "191.5", 192 },
             Row { "48", 48 },
             Row { "384", 384 },
             Row { "47", 48 },
             Row { "1", 48 },
             Row { "0", 48 },
             Row { "-120", 48 },
             Row { "385", 384 },
             Row { "100000", 384 },
             Row { "3000000000", 384 },
             Row { "1e300", 384 },
             Row { "inf", 384 },
             Row { "-inf", 48 },
             Row { "nan", 96 },
             Row { "", 96 },
             Row { "big", 96 },
         }) {
        SCOPED_TRACE(r.value ? r.value : "(unset)");
        EXPECT_EQ(DpiFromResource(r.value), r.dpi);
    }
}

// The transparent colour reaches the toolkit as "#transparent", which Xlib refuses without asking
// the server; every other line, the pixel rows above all, stays as it was.
TEST(ToolkitPictures, TheTransparentColourNeedsNoServer)
{
    struct Row {
        std::vector<const char*> xpm, expected;
    };
    for (const Row& r : {
             Row { { "2 2 2 1", "  c None", ". c #000000", " .", ". " },
                 { "2 2 2 1", "  c #transparent", ". c #000000", " .", ". " } },
             // Two characters a pixel, other keys beside "c", the name in any case.
             Row { { "2 1 2 2", "ab s mask c none m white", "cd c #FF0000", "abcd" },
                 { "2 1 2 2", "ab s mask c #transparent m white", "cd c #FF0000", "abcd" } },
             // A symbolic or mono "None" is no colour of the toolkit's; a row is no colour line.
             Row { { "4 1 1 4", "None m None c #808080", "None" },
                 { "4 1 1 4", "None m None c #808080", "None" } },
         }) {
        SCOPED_TRACE(r.xpm[1]);
        std::vector<const char*> terminated = r.xpm;
        terminated.push_back(nullptr);
        ToolkitXpm picture(terminated.data());
        std::vector<std::string> lines;
        for (const char* const* line = picture.Data(); *line; ++line)
            lines.emplace_back(*line);
        EXPECT_EQ(lines, std::vector<std::string>(r.expected.begin(), r.expected.end()));
    }
}

} // namespace
