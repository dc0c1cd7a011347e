// The big-font message pages: the text layer and the building of a page into it.
//
// Codes of the message text:
//   00h      new line: the next glyph goes to the start of the next line
//   01h      end of page: the next page starts at the following byte
//   02h      end of the last page: the next page is the first of the text
//   21h..5Dh the glyph of this code, in the next cell of the line
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "advert/stored_data.h"

namespace advert {

// 320x48 glyph intensities, row-major, added to the screen every frame.
inline constexpr int text_layer_width = 320, text_layer_height = 48;
using TextLayer = std::array<std::uint8_t, text_layer_width * text_layer_height>;

inline constexpr int page_lines = 4;
inline constexpr int line_cells = 26;

// Draws the page that starts at `message_position` into `text_layer` and
// returns where the next page starts (0 after the last page). The layer is
// not cleared: each glyph replaces its whole 12x12 cell.
//
// A text outside the stored rules stays inside the layer, the font and the
// text: glyphs past 26 in a line and lines past 4 are not drawn, codes 03h..20h
// and above 5Dh are skipped, and the end of the text counts as code 02h.
std::size_t build_next_message_page(std::span<const std::uint8_t> message_text, std::size_t message_position,
                                    std::span<const std::uint8_t, big_font_size> big_font, TextLayer& text_layer);

}  // namespace advert
