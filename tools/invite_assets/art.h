// Readers of the text-art sources shared by the generators.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace invite_assets {

constexpr int logo_width = 300, logo_height = 20;
constexpr int glyph_count = 255, glyph_rows = 12, glyph_columns = 8;

// A logo of 20 rows of 300 characters, '#' lettering and '.' background:
// 6000 bytes, 1 for lettering and 0 for background.
std::vector<std::uint8_t> read_logo(const std::string& path);

// The page font: glyph blocks "0xNN name" + 12 rows of 8 characters ('.' empty,
// '#' level 7, '1'..'7' grey levels). 255 glyphs of 96 bytes.
std::vector<std::uint8_t> read_page_font(const std::string& path);

}  // namespace invite_assets
