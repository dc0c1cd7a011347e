// DOS console output through the BIOS teletype: where each byte lands on the
// text screen, where the cursor goes, and the scroll at the bottom.
#include "pc/bios_teletype.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "pc/bios.h"
#include "pc/machine.h"
#include "register_writers.h"

namespace {

constexpr std::uint32_t text = 0xB8000;

// A machine in text mode 3 with a teletype on it. The machine has to be declared before the
// teletype, which is built from it.
struct Screen {
    Screen() { test_kit::set_video_mode(m, 0x03); }
    void write(std::string_view bytes) {
        teletype.write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    }
    // Two bytes a cell, character then attribute: row 1, column 0 is at offset 160.
    std::uint8_t ch(int row, int column) { return m.read8(text + static_cast<std::uint32_t>((row * 80 + column) * 2)); }
    std::uint8_t attribute(int row, int column) {
        return m.read8(text + static_cast<std::uint32_t>((row * 80 + column) * 2 + 1));
    }
    std::string row_text(int row, int columns) {
        std::string s;
        for (int c = 0; c < columns; ++c) s += static_cast<char>(ch(row, c));
        return s;
    }
    std::pair<int, int> cursor() { return {m.bios().cursor_row(), m.bios().cursor_column()}; }

    pc::Machine m;
    pc::BiosTeletype teletype{m};
};

TEST(BiosTeletype, ControlBytesMoveTheCursorAndPrintNothing) {
    struct Case {
        const char* what;
        std::string_view bytes;
        std::string row0, row1;  // the first columns of rows 0 and 1
        std::pair<int, int> cursor;
    };
    const Case cases[] = {
        {"text", "AB", "AB  ", "    ", {0, 2}},
        {"CR LF", "AB\r\nC", "AB  ", "C   ", {1, 1}},
        {"LF alone keeps the column", "AB\nC", "AB  ", "  C ", {1, 3}},
        {"BS writes over", "AB\bC", "AC  ", "    ", {0, 2}},
        {"BS at the line's start stays", "\bA", "A   ", "    ", {0, 1}},
        {"BEL", "A\aB", "AB  ", "    ", {0, 2}},
    };
    for (const Case& c : cases) {
        // A new screen for each case, so the cursor starts at row 0, column 0.
        Screen s;
        s.write(c.bytes);
        EXPECT_EQ(s.row_text(0, 4), c.row0) << c.what;
        EXPECT_EQ(s.row_text(1, 4), c.row1) << c.what;
        EXPECT_EQ(s.cursor(), c.cursor) << c.what;
    }
}

TEST(BiosTeletype, ACharacterTakesTheCellsOwnColour) {
    Screen s;
    // Just the first cell is recoloured. The second letter must show the 07h of its own cell,
    // which proves that the colour is not carried along.
    s.m.write8(text + 1, 0x1E);
    s.write("AB");
    EXPECT_EQ(s.attribute(0, 0), 0x1E);
    EXPECT_EQ(s.attribute(0, 1), 0x07);
}

TEST(BiosTeletype, TheEightiethColumnWrapsToTheNextLine) {
    Screen s;
    // 79 dots bring the cursor to column 79, so A fills the last column and B shows the wrap.
    s.write(std::string(79, '.') + "AB");
    EXPECT_EQ(s.ch(0, 79), 'A');
    EXPECT_EQ(s.ch(1, 0), 'B');
    EXPECT_EQ(s.cursor(), (std::pair{1, 1}));
}

TEST(BiosTeletype, BelowTheLastRowTheScreenScrollsUpWithABlankRow) {
    for (const std::string_view tail : {std::string_view("\n"), std::string_view("\r\n")}) {
        Screen s;
        std::string rows;
        // Rows 0 to 24 get the letters a to y. The last one has no line end, so nothing scrolls
        // before the tail is written.
        for (int r = 0; r < 25; ++r) rows += std::string(1, static_cast<char>('a' + r)) + (r < 24 ? "\r\n" : "");
        s.write(rows);
        s.m.write8(text + 24 * 160 + 1, 0x4F);  // a colour of the last row, which moves up with it
        s.write(tail);
        EXPECT_EQ(s.ch(0, 0), 'b');
        EXPECT_EQ(s.ch(23, 0), 'y');
        EXPECT_EQ(s.attribute(23, 0), 0x4F);
        for (int c = 0; c < 80; ++c) {
            ASSERT_EQ(s.ch(24, c), ' ') << c;
            ASSERT_EQ(s.attribute(24, c), 0x07) << c;
        }
        // The cursor stood at column 1 after the y; a lone LF keeps it there, CR LF brings it to
        // 0.
        EXPECT_EQ(s.cursor(), (std::pair{24, tail.size() == 1 ? 1 : 0}));
    }
    Screen full;  // the last cell wraps, and scrolls
    // 2000 characters fill all 25 rows. The last one wraps the cursor past row 24 and so causes
    // the scroll, which leaves row 24 blank.
    full.write(std::string(25 * 80, 'x'));
    EXPECT_EQ(full.row_text(23, 2), "xx");
    EXPECT_EQ(full.row_text(24, 2), "  ");
    EXPECT_EQ(full.cursor(), (std::pair{24, 0}));
}

}  // namespace
