// The text-mode character generator: 256 glyphs of code page 437, 8x16,
// one byte a row (bit 7 leftmost), top row first. Generated at build time
// from the Unifont console font (tools/font).
#pragma once

#include <array>
#include <cstdint>

namespace pc {

inline constexpr int glyph_rows = 16;
extern const std::array<std::array<std::uint8_t, glyph_rows>, 256> code_page_437_font;

}  // namespace pc
