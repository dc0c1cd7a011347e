// The code page 437 table and the font built from it.
#include <gtest/gtest.h>

#include <array>
#include "pc/cp437.h"
#include "pc/vga_font.h"

namespace {

// Spot-checks the code page 437 mapping, where control codes stand for symbols, and checks the
// font's glyph rows for blanks, blocks and characters left empty.
TEST(Cp437, MapsGraphicSymbolsAndLettersToUnicode) {
    struct Case {
        std::uint8_t byte;
        char32_t unicode;
    };
    for (const Case c : {Case{0x00, U' '}, Case{0x01, U'☺'}, Case{0x0F, U'☼'}, Case{0x1F, U'▼'}, Case{0x41, U'A'},
                         Case{0x7F, U'⌂'}, Case{0x87, U'ç'}, Case{0xB0, U'░'}, Case{0xCD, U'═'}, Case{0xDB, U'█'},
                         Case{0xE1, U'ß'}, Case{0xF9, U'∙'}, Case{0xFF, U'\u00A0'}})
        EXPECT_EQ(pc::cp437_to_unicode(c.byte), c.unicode) << int(c.byte);
}

TEST(Font, BlocksAndBlanksAreWhatTheirNamesSay) {
    const auto rows_of = [](std::uint8_t ch) { return pc::code_page_437_font[ch]; };
    for (std::uint8_t blank : std::to_array<std::uint8_t>({0x00, 0x20, 0xFF}))
        for (std::uint8_t row : rows_of(blank)) EXPECT_EQ(row, 0) << int(blank);
    for (std::uint8_t row : rows_of(0xDB)) EXPECT_EQ(row, 0xFF);
    // Lower half block 0xDC and upper half block 0xDF split the cell.
    for (int y = 0; y < 16; ++y) {
        // Row 0 is the top of the cell and a byte is one row of eight pixels, so FFh is a full
        // row.
        EXPECT_EQ(rows_of(0xDC)[y], y < 8 ? 0x00 : 0xFF) << y;
        EXPECT_EQ(rows_of(0xDF)[y], y < 8 ? 0xFF : 0x00) << y;
    }
}

TEST(Font, EveryPrintableCharacterHasInk) {
    // The counter is an int because a byte would wrap from 255 to 0 and never end the loop. Codes
    // 0, 20h and FFh are left out as the blanks.
    for (int ch = 1; ch < 256; ++ch) {
        if (ch == 0x20 || ch == 0xFF) continue;
        int ink = 0;
        for (std::uint8_t row : pc::code_page_437_font[ch]) ink += row != 0;
        EXPECT_GT(ink, 0) << "character " << ch;
    }
}

}  // namespace
