// Basic types of the component layer: objects, events, rectangles, colours and fonts.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TObject {
public:
    virtual ~TObject() = default;
};

// A handler takes the object that raised the event.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// A rectangle in pixels: a control's place in its window's client area, or a place on the screen.
struct TRect {
    int left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const TRect&, const TRect&) = default;
};

struct TColor {
    std::uint8_t r, g, b;
    friend bool operator==(TColor, TColor) = default;
};

inline constexpr TColor clBlack { 0, 0, 0 };
inline constexpr TColor clWhite { 255, 255, 255 };
inline constexpr TColor clRed { 255, 0, 0 };
inline constexpr TColor clGreen { 0, 128, 0 };
inline constexpr TColor clBtnFace { 192, 192, 192 };
inline constexpr TColor clWindowText { 0, 0, 0 };
inline constexpr TColor clWindow { 255, 255, 255 };
inline constexpr TColor clBtnShadow { 128, 128, 128 };
inline constexpr TColor clBtnHighlight { 255, 255, 255 };

enum TFontCharset { DEFAULT_CHARSET, ANSI_CHARSET };

// Character heights a font may have, also once scaled for the screen.
inline constexpr int kMinimumFontHeight = 1, kMaximumFontHeight = 200;
inline int ClampFontHeight(int height)
{
    return height < kMinimumFontHeight ? kMinimumFontHeight
        : height > kMaximumFontHeight  ? kMaximumFontHeight
                                       : height;
}

struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = 11; // character height in pixels
    bool Bold = false;
    TColor Color = clWindowText;
    TFontCharset Charset = DEFAULT_CHARSET;
    friend bool operator==(const TFont&, const TFont&) = default;
};

// A small picture the program draws itself (a button's glyph): its XPM lines, for a toolkit that
// reads XPM, and its pixels, decoded once when first asked for: 0xRRGGBB row by row, -1 where it
// is transparent.
struct Glyph {
    const char* const* xpm = nullptr;
    int width = 0, height = 0;
    const std::vector<std::int32_t>& Pixels() const; // defined in components/glyphs.cpp

private:
    mutable std::vector<std::int32_t> m_pixels;
    mutable bool m_decoded = false;
};

// A font designed for designedDpi, as large as a screen of screenDpi makes it.
inline TFont FontForScreen(TFont font, int designedDpi, int screenDpi)
{
    if (screenDpi != designedDpi)
        font.Height = ClampFontHeight(
            static_cast<int>(std::lround(font.Height * double(screenDpi) / designedDpi)));
    return font;
}
