// Fonts, colours and text measurement on GDI.
#pragma once

#include "components/types.h"

#include <windows.h>

#include <string_view>

namespace win32 {

// The font for a TFont: its character height in pixels, as asked (the layer has already scaled
// it for the screen). Made once and kept.
HFONT FontFor(const TFont& font);
COLORREF ColorOf(TColor color); // the button face follows the system's colour scheme
int TextWidth(const TFont& font, std::string_view text);
int TextHeight(const TFont& font); // a line's height, also that of "0"
int ScreenDpi();

} // namespace win32
