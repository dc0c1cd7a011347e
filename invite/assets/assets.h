// The intro's stored assets, embedded in the program at build time.
#pragma once

#include <cstdint>
#include <span>

namespace invite::assets {

inline constexpr int text_page_bytes = 360;  // 12 lines of 30 codes
inline constexpr int page_count = 11;
inline constexpr int glyph_bytes = 96;  // 12 rows of 8 pixels
inline constexpr int logo_width = 300, logo_height = 20;

std::span<const std::uint8_t> text_pages();          // 11 x 360 bytes, then one 0 byte
std::span<const std::uint8_t> page_font();           // 255 glyphs x 96 bytes = 24480
std::span<const std::uint8_t> text_grey_ramp();      // 7 bytes
std::span<const std::uint8_t> logo_images();         // 2 x 6000 bytes
std::span<const std::uint8_t> scroll_path();         // 117 little-endian words = 234 bytes
std::span<const std::uint8_t> scroll_picture();      // 320 x 240
std::span<const std::uint8_t> scroll_palette();      // 768
std::span<const std::uint8_t> background_picture();  // 320 x 200
std::span<const std::uint8_t> background_palette();  // 768

}  // namespace invite::assets
