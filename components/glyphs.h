// The pictures drawn left of a button's caption, 16 x 16, each decoded once from its XPM.
#pragma once

#include "components/types.h"

namespace glyphs {
const Glyph& Ok();
const Glyph& Retry();
const Glyph& Close();
} // namespace glyphs

// An XPM picture as a glyph; its pixels follow each colour's "c #rrggbb" key, and are
// transparent where it has none ("None", or no colour listed).
Glyph DecodeXpm(const char* const* xpm);
