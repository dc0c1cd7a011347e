// The colour text mode (03h): a screen of 80 columns by 25 rows, each cell a
// character byte and an attribute byte, in the text memory at B8000h.
#pragma once

#include <cstdint>

namespace pc {

inline constexpr int text_columns = 80;
inline constexpr int text_rows = 25;
inline constexpr std::uint32_t text_memory_address = 0xB8000;

}  // namespace pc
