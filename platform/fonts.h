// Fonts and colours on the toolkit: the layer's own, not part of the component API.
#pragma once

#include "platform/types.h"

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
// The screen's pixels per inch: Xft.dpi when set, otherwise from the screen's size in mm.
int ScreenDpi();
