// The page being shown, one byte a pixel: 240x160, 0 empty, 1..7 a grey
// level. Written by the fire text page, burnt away by the page dissolve.
#pragma once

#include <array>
#include <cstdint>

namespace invite {

inline constexpr int text_bitmap_width = 240;
inline constexpr int text_bitmap_height = 160;
using TextBitmap = std::array<std::uint8_t, text_bitmap_width * text_bitmap_height>;

// 12 lines of 30 character codes.
inline constexpr int page_buffer_size = 360;
using PageBuffer = std::array<std::uint8_t, page_buffer_size>;

}  // namespace invite
