// Fonts and colours on the toolkit.
#pragma once

#include "components/types.h"

#include <FL/Enumerations.H>

#include <string_view>

struct ToolkitFont {
    Fl_Font face;
    int size;
};

// Makes the classic bitmap font known to the toolkit. Call once the display is open.
void RegisterFonts();
ToolkitFont ResolveFont(const TFont& font);
void UseFont(const TFont& font); // for drawing and measuring
int TextWidth(const TFont& font, std::string_view text);
int TextHeight(const TFont& font); // height of a line, which is also the height of "0"
Fl_Color ToolkitColor(TColor color);
// The pixels per inch the desktop asks for: the Xft.dpi resource (what GTK and Qt read), 96
// when it is unset or no number, kept within kMinimumDpi to kMaximumDpi. Never the screen's
// size in millimetres, which some servers report wildly wrong.
inline constexpr int kMinimumDpi = 48, kMaximumDpi = 384;
int ScreenDpi();
int DpiFromResource(const char* value); // the rule above for one resource value, or null
