// The advert's stored data, built from the sources in advert/art (and the
// palette and bounce table from their formulas) when the program is built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace advert {

inline constexpr std::size_t advert_palette_size = 195;  // 65 colours, 6-bit red, green, blue
inline constexpr int tile_width = 80, tile_height = 40;
inline constexpr std::size_t tile_size = tile_width * tile_height;
inline constexpr std::size_t bounce_table_size = 180;
inline constexpr int glyph_size = 12;  // 12 rows of 12 intensities
inline constexpr std::size_t glyph_bytes = glyph_size * glyph_size;
inline constexpr int first_glyph_code = 0x21, last_glyph_code = 0x5D;
inline constexpr std::size_t glyph_count = last_glyph_code - first_glyph_code + 1;
inline constexpr std::size_t big_font_size = glyph_count * glyph_bytes;

// Colour 0 black; 1..16, 17..32 two blue ramps; 33..48, 49..64 two red ramps.
std::span<const std::uint8_t, advert_palette_size> advert_palette();
// Logo art, one colour a pixel, rows top to bottom: tile A in 0, 33, 49;
// tile B in 0, 1, 17.
std::span<const std::uint8_t, tile_size> tile_a();
std::span<const std::uint8_t, tile_size> tile_b();
// Vertical offsets of the text layer in bytes: 80 x whole rows, -59..59 rows.
std::span<const std::int16_t, bounce_table_size> bounce_table();
// Glyphs of the codes 21h..5Dh in code order, intensities 0..14.
std::span<const std::uint8_t, big_font_size> big_font();
// Pages of four lines of 26 codes: 0 new line, 1 end of page, 2 end of text.
std::span<const std::uint8_t> message_text();
// The crunched text screen that the advert leaves behind.
std::span<const std::uint8_t> closing_screen();

}  // namespace advert
