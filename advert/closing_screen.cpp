/*
 * Decodes the stream in one pass, carrying three things from code to code: the current attribute,
 * the write position and the cell where the current line began. Every character goes through one
 * helper, which skips cells off the screen but still counts them, so later text keeps its place.
 */
#include "advert/closing_screen.h"

#include "pc/machine.h"

namespace advert {

void draw_closing_screen(pc::Machine& machine, std::span<const std::uint8_t> stream, int first_cell) {
    constexpr std::int64_t screen_cells = pc::text_columns * pc::text_rows;
    std::uint8_t attribute = 0;
    std::int64_t row_start = first_cell, position = first_cell;
    auto put = [&](std::uint8_t character, std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i, ++position) {
            if (position < 0 || position >= screen_cells) continue;
            const std::uint32_t at = pc::text_memory_address + static_cast<std::uint32_t>(position) * 2;
            machine.write8(at, character);
            machine.write8(at + 1, attribute);
        }
    };
    for (std::size_t i = 0; i < stream.size();) {
        const std::uint8_t b = stream[i++];
        if (b >= 0x20) {
            put(b, 1);
        } else if (b < 0x10) {
            attribute = static_cast<std::uint8_t>((attribute & 0xF0) | b);
        } else if (b < 0x18) {
            // The mask 8Fh keeps the foreground and the blink bit: attribute 0Fh with code 11h
            // becomes 1Fh.
            attribute = static_cast<std::uint8_t>((attribute & 0x8F) | ((b - 0x10) << 4));
        } else if (b == 0x18) {
            // Counted from the line's start, not from the position: 100 characters from cell 0 end
            // at cell 100, yet the new line begins at cell 80.
            row_start += pc::text_columns;
            position = row_start;
        } else if (b == 0x19) {
            if (stream.size() - i < 1) return;
            put(0x20, std::int64_t{stream[i]} + 1);
            i += 1;
        } else if (b == 0x1A) {
            if (stream.size() - i < 2) return;
            put(stream[i + 1], std::int64_t{stream[i]} + 1);
            i += 2;
        } else if (b == 0x1B) {
            attribute ^= 0x80;
        }  // 1Ch..1Fh: nothing
    }
}

}  // namespace advert
