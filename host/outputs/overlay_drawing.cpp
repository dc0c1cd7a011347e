/*
 * Draws straight into the 32-bit pixels of an OverlayTarget, clipped to its edges, so a position
 * may lie partly or wholly outside it. Text is meant to pass through overlay_ascii first: the
 * drawing calls take each byte as one glyph cell, and would show a multi-byte UTF-8 character as
 * several glyphs. Rows are found by the stride, which need not equal the width.
 */
#include "host/outputs/overlay_drawing.h"

#include <algorithm>

#include "pc/vga_font.h"

namespace host {

std::string overlay_ascii(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // Control characters, a newline among them, become '?' too. In UTF-8 an e with an acute
        // accent is C3 A9: C3 gives the '?', and A9, of the form 10xxxxxx, is skipped.
        if (b < 0x80) out += b >= 0x20 ? c : '?';
        else if ((b & 0xC0) != 0x80) out += '?';  // a UTF-8 lead byte; continuation bytes add nothing
    }
    return out;
}

void darken_rows(const OverlayTarget& t, int top, int bottom) {
    // Shifting the whole pixel right by two divides its channels at once, but moves the low two
    // bits of one channel into the top of the next; this mask clears them. A channel of 200
    // becomes 50.
    const std::uint32_t keep = t.colour(0x3F, 0x3F, 0x3F) & ~t.layout.alpha_mask;
    for (int y = std::max(0, top); y < std::min(bottom, t.height); ++y) {
        std::uint32_t* row = t.pixels + static_cast<std::ptrdiff_t>(y) * t.stride;
        for (int x = 0; x < t.width; ++x) row[x] = ((row[x] >> 2) & keep) | t.layout.alpha_mask;
    }
}

void fill_box(const OverlayTarget& t, int x, int y, int w, int h, std::uint32_t colour) {
    // For a box wholly outside to the left or right x1 is less than x0; ending the fill at the
    // larger of the two makes it empty rather than backwards.
    const int x0 = std::max(0, x), x1 = std::min(t.width, x + w);
    for (int row = std::max(0, y); row < std::min(t.height, y + h); ++row)
        std::fill(t.pixels + static_cast<std::ptrdiff_t>(row) * t.stride + x0,
                  t.pixels + static_cast<std::ptrdiff_t>(row) * t.stride + std::max(x0, x1), colour);
}

void draw_text(const OverlayTarget& t, std::string_view text, int x, int y, int scale, std::uint32_t colour) {
    const int cell_w = overlay_glyph_width * scale, cell_h = pc::glyph_rows * scale;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto& glyph = pc::code_page_437_font[static_cast<unsigned char>(text[i])];
        const int left = x + static_cast<int>(i) * cell_w;
        for (int gy = 0; gy < cell_h; ++gy) {
            if (y + gy < 0 || y + gy >= t.height) continue;
            // At scale 2, gy 0 and 1 both read font row 0, and gx 0 and 1 both test bit 0x80, the
            // leftmost pixel. Clear bits leave the picture as it was.
            const std::uint8_t bits = glyph[static_cast<std::size_t>(gy / scale)];
            std::uint32_t* row = t.pixels + static_cast<std::ptrdiff_t>(y + gy) * t.stride;
            for (int gx = 0; gx < cell_w; ++gx)
                if ((bits & (0x80 >> (gx / scale))) && left + gx >= 0 && left + gx < t.width) row[left + gx] = colour;
        }
    }
}

void draw_short_text(const OverlayTarget& t, std::string_view text, int x, int y, std::uint32_t colour) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto& glyph = pc::code_page_437_font[static_cast<unsigned char>(text[i])];
        const int left = x + static_cast<int>(i) * overlay_glyph_width;
        for (int gy = 0; gy < overlay_short_glyph_rows; ++gy) {
            if (y + gy < 0 || y + gy >= t.height) continue;
            const auto bits = static_cast<std::uint8_t>(glyph[static_cast<std::size_t>(2 * gy)] |
                                                        glyph[static_cast<std::size_t>(2 * gy + 1)]);
            std::uint32_t* row = t.pixels + static_cast<std::ptrdiff_t>(y + gy) * t.stride;
            for (int gx = 0; gx < overlay_glyph_width; ++gx)
                if ((bits & (0x80 >> gx)) && left + gx >= 0 && left + gx < t.width) row[left + gx] = colour;
        }
    }
}

}  // namespace host
