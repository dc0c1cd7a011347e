#include "host/core/text_screen.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/bios.h"
#include "pc/machine.h"

namespace {

std::vector<std::uint8_t> blank_rows(int rows) {
    std::vector<std::uint8_t> cells(std::size_t(rows) * 160);
    for (std::size_t i = 0; i < cells.size(); i += 2) {
        cells[i] = 0x20;
        cells[i + 1] = 0x07;
    }
    return cells;
}

void put(std::vector<std::uint8_t>& cells, int row, int column, std::uint8_t ch, std::uint8_t attribute) {
    cells[std::size_t(row * 80 + column) * 2] = ch;
    cells[std::size_t(row * 80 + column) * 2 + 1] = attribute;
}

TEST(TextScreen, CellsBecomeAnsiColourAndUtf8) {
    auto cells = blank_rows(3);
    put(cells, 0, 0, 'A', 0x1F);   // bright white on blue
    put(cells, 0, 1, 0xDC, 0x1F);  // lower half block, same colour: no new SGR
    put(cells, 0, 2, 0xF9, 0x74);  // red on light grey
    put(cells, 1, 0, 'b', 0x8C);   // blinking light red on black
    put(cells, 1, 1, 0x01, 0x06);  // a smiley in brown
    EXPECT_EQ(host::screen_text(cells.data(), 3, true),
              "\x1b[0;97;44mA\xE2\x96\x84\x1b[0;31;47m\xE2\x88\x99\x1b[0m\n"
              "\x1b[0;5;91;40mb\x1b[0;33;40m\xE2\x98\xBA\x1b[0m\n");
}

TEST(TextScreen, WithoutColourOnlyTheCharactersAreLeft) {
    auto cells = blank_rows(3);
    put(cells, 0, 0, 'A', 0x1F);
    put(cells, 0, 1, 0xDC, 0x4E);
    put(cells, 0, 3, ' ', 0x40);  // a coloured space still holds its place
    put(cells, 2, 0, 'b', 0x8C);
    EXPECT_EQ(host::screen_text(cells.data(), 3, false), "A\xE2\x96\x84  \n\nb\n");
}

TEST(TextScreen, TrailingBlanksAreDroppedButColouredSpacesStay) {
    auto cells = blank_rows(4);
    put(cells, 0, 3, ' ', 0x40);  // a space on red shows
    put(cells, 1, 0, 'x', 0x07);
    EXPECT_EQ(host::screen_text(cells.data(), 4, true),
              "\x1b[0;37;40m   \x1b[0;30;41m \x1b[0m\n"
              "\x1b[0;37;40mx\x1b[0m\n");
    // rows above the last written one stay, even when blank
    auto gap = blank_rows(3);
    put(gap, 2, 0, 'y', 0x02);
    EXPECT_EQ(host::screen_text(gap.data(), 3, true), "\n\n\x1b[0;32;40my\x1b[0m\n");
}

TEST(TextScreen, LeftOnlyWhenWrittenAndInTextMode) {
    pc::Machine m;
    pc::Registers r;
    r.eax = 0x0003;
    m.int86(0x10, r);
    std::uint8_t* text = m.vga().text_memory();
    for (int i = 0; i < 4000; i += 2) {
        text[i] = 0x20;
        text[i + 1] = 0x07;
    }
    m.bios().set_cursor(7, 0);
    EXPECT_EQ(host::text_screen_left(m.vga(), true), "");  // a cleared screen
    text[0] = 'H';
    text[1] = 0x0F;
    text[160 * 8] = 'Z';  // below the cursor: not printed
    EXPECT_EQ(host::text_screen_left(m.vga(), true), "\x1b[0;97;40mH\x1b[0m\n");
    r.eax = 0x0013;
    m.int86(0x10, r);
    EXPECT_EQ(host::text_screen_left(m.vga(), true), "");
}

TEST(TextScreen, NewsOnlyWhenWrittenAfterTheLastKeyRead) {
    pc::Machine m;
    pc::Registers r;
    r.eax = 0x0003;
    m.int86(0x10, r);
    m.bios().set_cursor(1, 0);
    const auto write = [&](std::uint8_t c) {
        m.write8(0xB8000, c);
        m.write8(0xB8001, 0x07);
    };
    const auto read_key = [&] {
        pc::Registers k;  // AH=00h; with no key to come it reads as ESC at once
        m.int86(0x16, k);
    };
    EXPECT_FALSE(host::text_screen_is_news(m)) << "a cleared screen";
    write('A');
    EXPECT_TRUE(host::text_screen_is_news(m)) << "written, no key read yet";
    read_key();
    EXPECT_FALSE(host::text_screen_is_news(m)) << "the screen the key answered";
    write('B');
    EXPECT_TRUE(host::text_screen_is_news(m)) << "written after the key";
    read_key();
    m.int86(0x10, r);
    EXPECT_FALSE(host::text_screen_is_news(m)) << "cleared by a mode set after the key";
}

}  // namespace
