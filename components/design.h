// The sizes the program is designed in, at the classic dialog font on a screen of 96 pixels per
// inch, where a line of that font is 13 pixels tall. On a denser screen the layer scales them by
// the text's measured height against this one.
#pragma once

namespace design {

inline constexpr int kDpi = 96;
inline constexpr int kTextHeight = 13;

// A window definition's outer size includes the classic frame: a 4-pixel sizing border on each
// side and a 19-pixel caption. The client area is what the platform's window covers.
inline constexpr int kFrameWidth = 2 * 4;
inline constexpr int kFrameHeight = 2 * 4 + 19;
// The smallest client area the player can give a sizeable window.
inline constexpr int kMinimumClientWidth = 100, kMinimumClientHeight = 30;

// A field is as tall as its text plus its border and margins: 21 pixels at the designed font.
inline constexpr int kFieldMargins = 8;
// The most characters a field holds.
inline constexpr int kFieldLimit = 32767;

// A button's glyph and caption stand this far apart, and shift this far while it is pushed.
inline constexpr int kGlyphGap = 4;
inline constexpr int kPushedShift = 1;

// The error box, in designed pixels.
namespace box {
    inline constexpr int kMargin = 16, kIconSize = 32, kTextLeft = 60;
    inline constexpr int kButtonWidth = 75, kButtonHeight = 23, kButtonTopFromBottom = 36;
    inline constexpr int kMinimumWidth = 150, kMinimumWrapWidth = 200;
    inline constexpr int kRightMargin = 20; // right of the text
    inline constexpr int kBelowText = 70; // below the text: the button and the margins
    inline constexpr int kAboveAndBelow = 100; // room the message's lines leave on the screen
} // namespace box

} // namespace design
