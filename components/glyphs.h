// The pictures drawn left of a button's caption, 16 x 16, each decoded once from its XPM.
#pragma once

#include "components/types.h"

namespace glyphs {
const Glyph& Ok();
const Glyph& Retry();
const Glyph& Close();
} // namespace glyphs

// An XPM picture's pixels: each colour a "c #rrggbb" key, or transparent ("None", or no colour).
Glyph DecodeXpm(const char* const* xpm);
