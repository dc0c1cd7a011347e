/*
 * Turns the VGA text page on display into UTF-8 lines, with ANSI colours if asked.
 * text_screen_left() finds the page, returns nothing for an untouched one, and passes the rows
 * above the cursor to screen_text(), which measures the rows before writing them.
 * text_screen_is_news() uses the same result to see whether anything would be printed.
 */
#include "host/core/text_screen.h"

#include <algorithm>
#include <vector>

#include "host/core/cp437_utf8.h"
#include "pc/bios.h"

namespace host {

namespace {

// The CGA colour order (blue, green, cyan, red, ...) in ANSI's (red, green, yellow, blue, ...).
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The background decides: a space with attribute 17h shows as blue and is kept, while one with 07h
// can be trimmed.
bool blank_cell(std::uint8_t character, std::uint8_t attribute) {
    const bool blank_glyph = character == 0x00 || character == 0x20 || character == 0xFF;
    return blank_glyph && (attribute & 0x70) == 0;
}

// Attribute 1Eh, yellow on blue, gives "0;93;44": bright colours 8 to 15 use the 90s. The leading
// 0 clears a blink left by the cell before.
std::string sgr(std::uint8_t attribute) {
    const int fg = attribute & 0x0F, bg = (attribute >> 4) & 0x07;
    std::string s = "\x1b[0;";
    if (attribute & 0x80) s += "5;";
    s += std::to_string(fg < 8 ? 30 + ansi_colour[fg] : 90 + ansi_colour[fg - 8]);
    s += ';';
    s += std::to_string(40 + ansi_colour[bg]);
    s += 'm';
    return s;
}

}  // namespace

std::string screen_text(const std::uint8_t* cells, int rows, bool colour) {
    std::string out;
    int last_row = -1;
    // A first pass finds each row's length and the last row with content, so blank rows in between
    // still give empty lines.
    std::vector<int> row_length(static_cast<std::size_t>(std::max(rows, 0)), 0);
    for (int r = 0; r < rows; ++r) {
        const std::uint8_t* row = cells + r * pc::text_columns * 2;
        int length = pc::text_columns;
        while (length > 0 && blank_cell(row[(length - 1) * 2], row[(length - 1) * 2 + 1])) --length;
        row_length[static_cast<std::size_t>(r)] = length;
        if (length > 0) last_row = r;
    }
    for (int r = 0; r <= last_row; ++r) {
        const std::uint8_t* row = cells + r * pc::text_columns * 2;
        // No attribute equals -1, so in colour a row's first cell always sets its colours.
        int current = -1;
        for (int c = 0; c < row_length[static_cast<std::size_t>(r)]; ++c) {
            const std::uint8_t ch = row[c * 2], attribute = row[c * 2 + 1];
            if (colour && attribute != current) {
                out += sgr(attribute);
                current = attribute;
            }
            append_cp437_as_utf8(out, ch == 0x00 ? 0x20 : ch);
        }
        if (current >= 0) out += "\x1b[0m";
        out += "\n";
    }
    return out;
}

std::string text_screen_left(const pc::Vga& vga, bool colour) {
    if (vga.frame_mode() != pc::FrameMode::text) return {};
    // The page on display: the start address counts cells in text modes.
    const std::size_t page_bytes = pc::text_columns * pc::text_rows * 2;
    const std::size_t offset = std::size_t{vga.start_address()} * 2;
    // A page that would run past the end of text memory is not printed, rather than wrapped.
    if (offset + page_bytes > pc::Vga::text_size) return {};
    const std::uint8_t* page = vga.text_memory() + offset;
    // A cleared screen holds 0720h (or zero, before any mode set) in every cell.
    bool written = false;
    for (std::size_t i = 0; i < page_bytes && !written; i += 2) {
        const bool cleared = (page[i] == 0x20 && page[i + 1] == 0x07) || (page[i] == 0 && page[i + 1] == 0);
        written = !cleared;
    }
    if (!written) return {};
    // The cursor's own row is left out, so a cursor on row 0 prints nothing.
    return screen_text(page, std::clamp(vga.cursor_row(), 0, pc::text_rows), colour);
}

bool text_screen_is_news(const pc::Machine& machine) {
    return machine.bios().text_written_since_key_read() && !text_screen_left(machine.vga(), false).empty();
}

}  // namespace host
