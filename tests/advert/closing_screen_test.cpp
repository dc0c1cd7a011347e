// The crunched text screen decoder, case by case, on a screen filled with a
// marker so that every cell it should leave alone can be checked.
#include "advert/closing_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/machine.h"

namespace {

// Each case hands the decoder a byte stream and a starting cell, then compares text memory with an
// image built from the cells that case lists. The image begins as marker bytes too, so a stray
// write fails just as a missing one does. A cell is two bytes, character then attribute, and cells
// are numbered along the rows: cell 85 is row 1, column 5.
constexpr std::uint8_t marker = 0xEE;
constexpr int cells = pc::text_columns * pc::text_rows;

// Neighbouring cells that share one attribute. A run may cross row ends: 256 cells from cell 0
// finish at row 3, column 15.
struct Written {
    int cell;
    std::string characters;
    std::uint8_t attribute;
};

struct Case {
    const char* shows;
    std::vector<std::uint8_t> stream;
    int first_cell;
    std::vector<Written> written;  // everything else keeps the marker
};

std::string run_of(int n, char c) { return std::string(static_cast<std::size_t>(n), c); }

class ClosingScreenDecoder : public testing::TestWithParam<Case> {};

TEST_P(ClosingScreenDecoder, WritesExactlyTheseCells) {
    const Case& c = GetParam();
    pc::Machine machine;
    std::uint8_t* text = machine.vga().text_memory();
    std::fill_n(text, pc::Vga::text_size, marker);

    advert::draw_closing_screen(machine, c.stream, c.first_cell);

    std::vector<std::uint8_t> expected(pc::Vga::text_size, marker);
    for (const Written& w : c.written)
        for (std::size_t i = 0; i < w.characters.size(); ++i) {
            expected[(w.cell + i) * 2] = static_cast<std::uint8_t>(w.characters[i]);
            expected[(w.cell + i) * 2 + 1] = w.attribute;
        }
    // An even byte is a character and an odd one its attribute, so byte 171 is reported as the
    // attribute of cell 85.
    for (std::uint32_t i = 0; i < pc::Vga::text_size; ++i)
        ASSERT_EQ(text[i], expected[i]) << c.shows << ": cell " << i / 2 << (i % 2 ? " attribute" : " character");
}

// A repeat count is one less than the cells it writes: 1Ah with 84 fills cells 0..84, and after
// the new line b replaces the dash at cell 80, leaving four. Attributes add up from blink 80h,
// background and foreground: 1Bh, 15h, 0Ch, 02h give 80h + 50h + 02h = D2h, the later foreground
// replacing the earlier. Twenty-five new lines from cell 0 lead to cell 2000, one past the last,
// so q is dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClosingScreenDecoder,
    testing::Values(
        Case{"a character before any colour code has attribute 0", {'a'}, 0, {{0, "a", 0x00}}},
        Case{"19h with n = 0 writes one space", {0x0F, 0x19, 0, 'a'}, 0, {{0, " a", 0x0F}}},
        Case{"1Ah with n = 255 writes 256 cells, over three rows",
             {0x1A, 255, 'x', 'y'},
             0,
             {{0, run_of(256, 'x') + "y", 0x00}}},
        Case{"the background keeps blink and foreground", {0x1B, 0x0C, 0x13, 'a'}, 0, {{0, "a", 0xBC}}},
        Case{"the foreground keeps blink and background", {0x1B, 0x15, 0x0C, 0x02, 'a'}, 0, {{0, "a", 0xD2}}},
        Case{"1Bh twice restores the attribute", {0x0E, 0x1B, 0x1B, 'a'}, 0, {{0, "a", 0x0E}}},
        Case{"1Ch..1Fh do nothing", {0x1C, 0x1D, 0x1E, 0x1F, 'a'}, 0, {{0, "a", 0x00}}},
        Case{"a new line after a wrapped run starts the next row over the wrapped cells",
             {0x1A, 84, '-', 0x18, 'b'},
             0,
             {{0, run_of(80, '-'), 0}, {80, "b----", 0}}},
        Case{"a new line goes to the row after the one the line began in",
             {'a', 0x18, 'b', 0x18, 'c'},
             85,
             {{85, "a", 0}, {165, "b", 0}, {245, "c", 0}}},
        Case{"a count that ends inside the operand of 19h writes nothing more", {'a', 0x19}, 0, {{0, "a", 0}}},
        Case{"a count that ends inside the operands of 1Ah writes nothing more", {'a', 0x1A, 5}, 0, {{0, "a", 0}}},
        Case{"cells past the last cell of the screen are dropped", {0x1A, 9, 'z'}, cells - 2, {{cells - 2, "zz", 0}}},
        Case{"new lines past the screen move on without writing",
             {0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18,
              0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 'q'},
             0,
             {}}));

}  // namespace
