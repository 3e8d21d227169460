// The pictures drawn left of a button's caption, each decoded once.
#include "components/glyphs.h"

#include <cstdlib>
#include <map>
#include <string_view>

namespace {

// clang-format off
const char* const kGlyphOk[] = {
"16 16 3 1",
"  c None",
"g c #008000",
"d c #004000",
"                ",
"                ",
"             g  ",
"            gg  ",
"           ggd  ",
"          ggd   ",
"  g      ggd    ",
"  gg    ggd     ",
"  ggg  ggd      ",
"   ggg ggd      ",
"    gggggd      ",
"     gggd       ",
"      gd        ",
"                ",
"                ",
"                "};

// The header gives width, height, number of colours and characters per pixel. Three colour lines
// follow, so the rows start at index 4. Header and lines must agree, as nothing else tells the
// decoder where the array ends.
const char* const kGlyphRetry[] = {
"16 16 3 1",
"  c None",
"g c #008000",
"d c #004000",
"                ",
"      gggg  g   ",
"    gg    ggg   ",
"   g       gg   ",
"  g       ggg   ",
"  g             ",
" g              ",
" g              ",
"              g ",
"              g ",
"             g  ",
"   ggg       g  ",
"   gg       g   ",
"   ggg    gg    ",
"   g  gggg      ",
"                "};

// Six colours here, so the first row is at index 7.
const char* const kGlyphClose[] = {
"16 16 6 1",
"  c None",
"k c #000000",
"b c #808000",
"y c #FFFF00",
"w c #808080",
"c c #00FFFF",
"                ",
"  kkkkkkkkkkk   ",
"  kwwk     kk   ",
"  kwwbk    kk   ",
"  kwwbbk   kk   ",
"  kwwbbbk  kk   ",
"  kwwbbbbk kk   ",
"  kwwbbbbbkkk   ",
"  kwwbbybbkkk   ",
"  kwwbbbbbkkk   ",
"  kwwbbbbbkkk   ",
"  kwwbbbbbkkk   ",
"  kwwbbbbbkkk   ",
"  kkkkbbbbkkk   ",
"      kbbbkk    ",
"       kkkk     "};
// clang-format on

} // namespace

// Reads only the size and keeps the pointer; the pixels wait for the first call of Pixels. The
// array must therefore outlive the glyph, as the static ones above do.
Glyph DecodeXpm(const char* const* xpm)
{
    // "width height colours characters-per-pixel", then a line per colour, then the rows.
    Glyph glyph;
    glyph.xpm = xpm;
    char* end = nullptr;
    glyph.width = static_cast<int>(std::strtol(xpm[0], &end, 10));
    glyph.height = static_cast<int>(std::strtol(end, &end, 10));
    return glyph;
}

// Decodes on the first call and returns the stored result afterwards.
const std::vector<std::int32_t>& Glyph::Pixels() const
{
    if (m_decoded)
        return m_pixels;
    m_decoded = true;
    char* end = nullptr;
    // The first two results are dropped, as width and height are known; the calls only move `end`
    // on to the number of colours.
    std::strtol(xpm[0], &end, 10);
    std::strtol(end, &end, 10);
    const int colours = static_cast<int>(std::strtol(end, &end, 10));
    const int perPixel = static_cast<int>(std::strtol(end, &end, 10));
    std::map<std::string_view, std::int32_t> palette;
    for (int i = 1; i <= colours; ++i) {
        const std::string_view line = xpm[i];
        // The search starts at the last character of the symbol, so a symbol that is itself a
        // space or a "c" is not taken for the key. In "c c #00FFFF" the key is found at 1 and the
        // value starts at 4.
        const std::size_t key = line.find(" c ", static_cast<std::size_t>(perPixel) - 1);
        const std::string_view value
            = key == std::string_view::npos ? std::string_view() : line.substr(key + 3);
        // Colours become 0xRRGGBB, so #808000 is stored as 0x808000. The -1 for transparent lies
        // outside that range and cannot be mistaken for a colour.
        palette[line.substr(0, static_cast<std::size_t>(perPixel))] = value.starts_with('#')
            ? static_cast<std::int32_t>(std::strtol(value.data() + 1, nullptr, 16))
            : -1;
    }
    m_pixels.reserve(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        // Every row must hold width times perPixel characters, since the symbols are cut out by
        // position.
        const std::string_view row = xpm[1 + colours + y];
        for (int x = 0; x < width; ++x) {
            const auto at = palette.find(row.substr(
                static_cast<std::size_t>(x * perPixel), static_cast<std::size_t>(perPixel)));
            m_pixels.push_back(at == palette.end() ? -1 : at->second);
        }
    }
    return m_pixels;
}

namespace glyphs {

// Created on the first call and kept until the program ends, so callers may hold on to the
// reference. They all share one glyph, and with it the decoded pixels.
const Glyph& Ok()
{
    static const Glyph glyph = DecodeXpm(kGlyphOk);
    return glyph;
}

const Glyph& Retry()
{
    static const Glyph glyph = DecodeXpm(kGlyphRetry);
    return glyph;
}

const Glyph& Close()
{
    static const Glyph glyph = DecodeXpm(kGlyphClose);
    return glyph;
}

} // namespace glyphs
