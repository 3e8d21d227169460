// Fonts, colours and text measurement on GDI.
#include "components/types.h"

namespace {
// Read before the system's headers, which define these names as numbers of their own.
constexpr bool IsAnsi(TFontCharset charset) { return charset == ANSI_CHARSET; }
} // namespace

#include "backends/win32/fonts.h"

#include "backends/win32/text.h"

#include <map>
#include <tuple>

namespace win32 {

namespace {

    // A device context for measuring, on the screen.
    HDC MeasuringContext()
    {
        static const HDC context = CreateCompatibleDC(nullptr);
        return context;
    }

} // namespace

HFONT FontFor(const TFont& font)
{
    static std::map<std::tuple<std::string, int, bool, int>, HFONT> fonts;
    const int charset = IsAnsi(font.Charset) ? ANSI_CHARSET : DEFAULT_CHARSET;
    HFONT& made = fonts[{ font.Name, font.Height, font.Bold, charset }];
    if (made)
        return made;
    auto create = [&](const std::wstring& face) {
        // A negative height asks for the character height, without the internal leading.
        return CreateFontW(-font.Height, 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
            FALSE, static_cast<BYTE>(charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
            DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
    };
    made = create(Wide(font.Name));
    // A bitmap face comes in a few sizes only. Where it has none within a pixel of the height
    // asked for (Wine's "MS Sans Serif" stops at a 20-pixel cell, so a 19-pixel heading or any
    // larger text on a denser screen would come out smaller), the system's outline face of the
    // same design draws it instead, as Liberation Sans does on X11.
    HDC context = MeasuringContext();
    HGDIOBJ previous = SelectObject(context, made);
    TEXTMETRICW metrics {};
    GetTextMetricsW(context, &metrics);
    SelectObject(context, previous);
    const bool bitmap = !(metrics.tmPitchAndFamily & (TMPF_VECTOR | TMPF_TRUETYPE));
    if (bitmap && metrics.tmHeight - metrics.tmInternalLeading < font.Height - 1) {
        if (HFONT outline = create(L"Microsoft Sans Serif")) {
            DeleteObject(made);
            made = outline;
        }
    }
    return made;
}

COLORREF ColorOf(TColor color)
{
    if (color == clBtnFace)
        return GetSysColor(COLOR_BTNFACE);
    return RGB(color.r, color.g, color.b);
}

int TextWidth(const TFont& font, std::string_view text)
{
    const std::wstring wide = Wide(text);
    HDC context = MeasuringContext();
    HGDIOBJ previous = SelectObject(context, FontFor(font));
    SIZE size {};
    GetTextExtentPoint32W(context, wide.c_str(), static_cast<int>(wide.size()), &size);
    SelectObject(context, previous);
    return size.cx;
}

int TextHeight(const TFont& font)
{
    HDC context = MeasuringContext();
    HGDIOBJ previous = SelectObject(context, FontFor(font));
    TEXTMETRICW metrics {};
    GetTextMetricsW(context, &metrics);
    SelectObject(context, previous);
    return metrics.tmHeight;
}

int ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

} // namespace win32
