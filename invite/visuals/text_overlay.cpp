/*
 * Draws the text bitmap onto the draw page in two passes. The first notes which rows are blank and
 * whether there is text at all; the second visits the four planes and writes each remaining row as
 * one run made of every fourth pixel.
 */
#include "invite/visuals/text_overlay.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "invite/services/video.h"

namespace invite {

namespace {

bool row_is_blank(const std::uint8_t* row) {
    // ORs eight bytes at a time, which covers the row exactly because 240 is a multiple of 8;
    // memcpy makes the load legal at an address of any alignment.
    std::uint64_t any = 0;
    for (int i = 0; i < text_bitmap_width; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, row + i, sizeof word);
        any |= word;
    }
    return any == 0;
}

}  // namespace

bool draw_text_overlay(Video& video, const TextBitmap& text_bitmap) {
    constexpr int bytes_per_line = text_bitmap_width / 4;
    // Rows without a pixel are skipped in every plane: found once, not four times.
    std::array<bool, shown_text_rows> blank;
    bool text_met = false;
    for (int y = 0; y < shown_text_rows; ++y) {
        blank[y] = row_is_blank(&text_bitmap[y * text_bitmap_width]);
        text_met = text_met || !blank[y];
    }

    const std::uint32_t window_start = video.draw_page() + Video::fire_window_offset;
    std::array<std::uint8_t, bytes_per_line> colours;
    for (int plane = 0; plane < 4; ++plane) {
        video.select_planes(static_cast<std::uint8_t>(1 << plane));
        for (int y = 0; y < shown_text_rows; ++y) {
            if (blank[y]) continue;
            const std::uint8_t* row = &text_bitmap[y * text_bitmap_width + plane];
            for (int b = 0; b < bytes_per_line; ++b) {
                const std::uint8_t v = row[4 * b];
                // Level 3 becomes 2Bh, but 0 must stay 0: with the base added it would be 28h and
                // cover the effect.
                colours[b] = static_cast<std::uint8_t>(v != 0 ? v + text_colour_base : 0);
            }
            // Zero pixels leave what is below showing.
            video.write_run_skipping_zeros(window_start + 80 * y, colours);
        }
    }
    return text_met;
}

}  // namespace invite
