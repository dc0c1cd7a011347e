/*
 * Scans the text from the given position, copying glyphs into the layer until an end code or the
 * end of the text. The result is the position to pass in for the next page, so nothing is kept
 * here between calls.
 */
#include "advert/message_pages.h"

#include <algorithm>

namespace advert {

std::size_t build_next_message_page(std::span<const std::uint8_t> message_text, std::size_t message_position,
                                    std::span<const std::uint8_t, big_font_size> big_font, TextLayer& text_layer) {
    int line = 0, cell = 0;
    for (std::size_t p = message_position;; ++p) {
        if (p >= message_text.size()) return 0;  // a text without its 02h ends here all the same
        const std::uint8_t code = message_text[p];
        switch (code) {
        case 0x00:
            line = std::min(line + 1, page_lines);
            cell = 0;
            continue;
        case 0x01: return p + 1;
        case 0x02: return 0;
        default: break;
        }
        if (code < first_glyph_code || code > last_glyph_code) continue;
        if (line < page_lines && cell < line_cells) {
            const std::uint8_t* glyph = big_font.data() + (code - first_glyph_code) * glyph_bytes;
            std::uint8_t* at = text_layer.data() + line * glyph_size * text_layer_width + cell * glyph_size;
            for (int row = 0; row < glyph_size; ++row)
                std::copy_n(glyph + row * glyph_size, glyph_size, at + row * text_layer_width);
        }
        // Advances even when nothing was drawn, and stops at 26 so that an overlong line stays
        // undrawn.
        cell = std::min(cell + 1, line_cells);
    }
}

}  // namespace advert
