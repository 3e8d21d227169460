// Fonts and colours on the toolkit.
#include "backends/x11/fonts.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xresource.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kClassicFamily = "MS Sans Serif";
constexpr const char* kClassicFile = "/usr/share/wine/fonts/ms_sans_serif.ttf";
constexpr const char* kSubstitute = "Liberation Sans";

bool g_classicAvailable = false;

// The classic font has bitmap strikes only. Strikes are named by cell height; this maps
// the character height that windows ask for to the strike that draws it.
int ClassicStrike(int characterHeight)
{
    switch (characterHeight) {
    case 11:
        return 13;
    case 13:
        return 16;
    case 16:
        return 20;
    default:
        return 0;
    }
}

Fl_Font FaceFor(const std::string& family, bool bold)
{
    static std::map<std::string, Fl_Font> faces;
    static Fl_Font next = FL_FREE_FONT;
    // The toolkit reads the first character of a face name as its style: ' ' plain, 'B' bold.
    std::string key = (bold ? "B" : " ") + family;
    auto it = faces.find(key);
    if (it != faces.end())
        return it->second;
    Fl::set_font(next, strdup(key.c_str())); // the toolkit keeps the pointer
    return faces[key] = next++;
}

} // namespace

void RegisterFonts()
{
    if (access(kClassicFile, R_OK) == 0 && FcInit())
        g_classicAvailable
            = FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(kClassicFile));
}

ToolkitFont ResolveFont(const TFont& font)
{
    if (font.Name == kClassicFamily) {
        int strike = g_classicAvailable ? ClassicStrike(font.Height) : 0;
        if (strike)
            return { FaceFor(kClassicFamily, font.Bold), strike };
        return { FaceFor(kSubstitute, font.Bold), font.Height };
    }
    return { FaceFor(font.Name, font.Bold), font.Height };
}

void UseFont(const TFont& font)
{
    ToolkitFont f = ResolveFont(font);
    fl_font(f.face, f.size);
}

int TextWidth(const TFont& font, std::string_view text)
{
    UseFont(font);
    return static_cast<int>(std::lround(fl_width(text.data(), static_cast<int>(text.size()))));
}

int TextHeight(const TFont& font)
{
    UseFont(font);
    return fl_height();
}

Fl_Color ToolkitColor(TColor color) { return fl_rgb_color(color.r, color.g, color.b); }

int DpiFromResource(const char* value)
{
    constexpr int kUnset = 96;
    if (!value)
        return kUnset;
    char* end = nullptr;
    const double dpi = std::strtod(value, &end);
    if (end == value || std::isnan(dpi))
        return kUnset;
    return static_cast<int>(std::lround(std::clamp(dpi, double(kMinimumDpi), double(kMaximumDpi))));
}

int ScreenDpi()
{
    fl_open_display();
    const char* resources = XResourceManagerString(fl_display);
    if (!resources)
        return DpiFromResource(nullptr);
    XrmInitialize();
    XrmDatabase db = XrmGetStringDatabase(resources);
    char* type = nullptr;
    XrmValue value {};
    const bool found = XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr;
    const int dpi = DpiFromResource(found ? value.addr : nullptr);
    XrmDestroyDatabase(db);
    return dpi;
}
