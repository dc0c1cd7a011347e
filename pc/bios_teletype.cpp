/*
 * Writes characters into text memory and moves the BIOS cursor along. Each character starts from
 * the position in the BIOS data area and stores the new one there, so output continues correctly
 * after a program moves the cursor.
 */
#include "pc/bios_teletype.h"

#include "pc/bios.h"
#include "pc/machine.h"

namespace pc {

namespace {

constexpr std::uint32_t text_base = text_memory_address;

}  // namespace

void BiosTeletype::write(std::span<const std::uint8_t> cp437) {
    for (std::uint8_t c : cp437) put(c);
}

void BiosTeletype::put(std::uint8_t c) {
    Bios& bios = machine_.bios();
    int row = bios.cursor_row(), column = bios.cursor_column();
    switch (c) {
    case 0x07: return;
    case 0x08:
        if (column > 0) --column;
        break;
    case 0x0D: column = 0; break;
    case 0x0A: ++row; break;
    default:
        machine_.write8(text_base + static_cast<std::uint32_t>((row * columns + column) * 2), c);
        if (++column == columns) {
            column = 0;
            ++row;
        }
        break;
    }
    if (row >= rows) {
        scroll_up();
        row = rows - 1;
    }
    bios.set_cursor(row, column);
}

void BiosTeletype::scroll_up() {
    // Copies upwards from the lowest address: the source lies one row ahead, so each byte is read
    // before the overlapping move overwrites it.
    for (std::uint32_t i = 0; i < (rows - 1) * columns * 2; ++i)
        machine_.write8(text_base + i, machine_.read8(text_base + columns * 2 + i));
    for (std::uint32_t i = (rows - 1) * columns * 2; i < rows * columns * 2; i += 2) {
        machine_.write8(text_base + i, 0x20);
        machine_.write8(text_base + i + 1, 0x07);
    }
}

}  // namespace pc
