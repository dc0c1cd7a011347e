// Every stored format of the advert against its rules.
#include "advert/stored_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "advert/closing_screen.h"
#include "pc/machine.h"

namespace {

// These tests pin down the advert's stored data: palette, tiles, bounce table, big font, message
// text and closing screen. Several rules depend on each other: glyph pixels are added to tile
// colours, so the tiles may use only colours from which the largest glyph value still stays inside
// the same palette ramp. The closing screen is checked by decoding it into a machine's text
// memory, while the other data is read directly.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Three bytes a colour, so the last one, colour 64, occupies bytes 192..194.
Rgb colour(int i) {
    const auto p = advert::advert_palette();
    return {p[3 * i], p[3 * i + 1], p[3 * i + 2]};
}

TEST(AdvertPalette, IsBlackThenFourRampsOfSixteen) {
    EXPECT_EQ(colour(0), (Rgb{0, 0, 0}));
    EXPECT_EQ(colour(1), (Rgb{0, 0, 18}));
    EXPECT_EQ(colour(2), (Rgb{7, 7, 25}));
    EXPECT_EQ(colour(16), (Rgb{63, 63, 63}));
    EXPECT_EQ(colour(17), (Rgb{0, 0, 31}));
    // The ninth step of its ramp: level 3 + 4 * 8 = 35, and blue would be 31 + 35 = 66 without the
    // cap.
    EXPECT_EQ(colour(25), (Rgb{35, 35, 63}));  // blue capped at 63
    EXPECT_EQ(colour(33), (Rgb{18, 0, 0}));
    EXPECT_EQ(colour(48), (Rgb{63, 63, 63}));
    // Listed one by one because this red is not simply 31 plus the level: at j = 2 the level is
    // 11, which would give 42 where the ramp has 45.
    const int fourth_red[16] = {31, 38, 45, 49, 53, 57, 61, 63, 63, 63, 63, 63, 63, 63, 63, 63};
    for (int j = 0; j < 16; ++j) {
        const int level = j == 0 ? 0 : 3 + 4 * j;
        EXPECT_EQ(colour(49 + j), (Rgb{fourth_red[j], level, level})) << "colour " << 49 + j;
    }
    for (std::uint8_t c : advert::advert_palette()) EXPECT_LE(c, 63);
}

// Comparing sets checks both directions: a foreign colour fails, and so does a listed colour that
// no pixel uses. Apart from black, each listed colour is the first of a ramp, which leaves room
// above it for glyph values.
TEST(Tiles, UseOnlyTheirColoursAndAllOfThem) {
    EXPECT_EQ(std::set<int>(advert::tile_a().begin(), advert::tile_a().end()), (std::set<int>{0, 33, 49}));
    EXPECT_EQ(std::set<int>(advert::tile_b().begin(), advert::tile_b().end()), (std::set<int>{0, 1, 17}));
}

TEST(BounceTable, HoldsTheListedEntriesAndIsASinePeriod) {
    const auto t = advert::bounce_table();
    EXPECT_EQ(t[0], 80);
    EXPECT_EQ(t[1], 240);
    EXPECT_EQ(t[2], 400);
    for (int i = 40; i <= 49; ++i) EXPECT_EQ(t[i], 4720) << i;
    EXPECT_EQ(t[89], 80);
    EXPECT_EQ(t[90], -80);
    for (int i = 130; i <= 139; ++i) EXPECT_EQ(t[i], -4720) << i;
    EXPECT_EQ(t[179], -80);
    // Entries are whole rows times 80, so 4720 is 59 rows. The second half mirrors the first with
    // its sign turned: entries 40..49 at 4720 pair with 139..130 at -4720.
    for (int i = 0; i < 180; ++i) {
        EXPECT_EQ(t[i] % 80, 0) << i;
        EXPECT_EQ(t[i], -t[179 - i]) << i;
    }
    EXPECT_EQ(*std::max_element(t.begin(), t.end()), 4720);
    EXPECT_EQ(*std::min_element(t.begin(), t.end()), -4720);
}

int ramp_of(int colour) { return colour <= 16 ? 0 : (colour - 1) / 16; }

TEST(BigFont, HasEmptyGlyphsOnlyWhereItShouldAndKeepsTheRamps) {
    const auto font = advert::big_font();
    int largest_sum = 0;
    for (int code = advert::first_glyph_code; code <= advert::last_glyph_code; ++code) {
        const auto glyph = font.subspan((code - advert::first_glyph_code) * advert::glyph_bytes, advert::glyph_bytes);
        const bool empty = std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t v) { return v == 0; });
        const bool should_be_empty = code == 0x23 || code == 0x26 || code == 0x2A || code == 0x40;
        EXPECT_EQ(empty, should_be_empty) << "glyph of " << static_cast<char>(code);
        for (std::uint8_t v : glyph) {
            ASSERT_LE(v, 14) << "glyph of " << static_cast<char>(code);
            for (int tile_colour : {0, 1, 17, 33, 49}) {
                EXPECT_EQ(ramp_of(tile_colour + v), ramp_of(tile_colour)) << tile_colour << " + " << int{v};
                largest_sum = std::max(largest_sum, tile_colour + v);
            }
        }
    }
    // 49 + 14, so at least one glyph pixel reaches the full 14, and the sum stays one short of the
    // last palette colour.
    EXPECT_EQ(largest_sum, 63);
}

// Digits and the letters drawn most like them must differ in enough of the
// cell to tell apart at a glance: "555" is not "SSS", "BBS" not "88S".
TEST(BigFont, TellsDigitsFromTheLettersLikeThem) {
    const auto font = advert::big_font();
    const auto glyph = [&](char c) {
        return font.subspan((c - advert::first_glyph_code) * advert::glyph_bytes, advert::glyph_bytes);
    };
    constexpr int least_different_cells = 18;
    for (const auto& [digit, letter] :
         {std::pair{'0', 'O'}, {'1', 'I'}, {'2', 'Z'}, {'5', 'S'}, {'6', 'G'}, {'8', 'B'}}) {
        const auto a = glyph(digit), b = glyph(letter);
        int different = 0;
        // Counts positions where just one of the two glyphs is set. Shades are ignored, so two
        // glyphs of the same shape in different shading would count as equal.
        for (std::size_t i = 0; i < a.size(); ++i) different += (a[i] != 0) != (b[i] != 0);
        EXPECT_GE(different, least_different_cells) << digit << " and " << letter;
    }
}

// A page is four lines of 26 codes, three separators and an end code, 108 bytes in all, and nine
// pages make 972. Lines therefore start 27 bytes apart, and byte 107 of a page is its end code.
TEST(MessageText, IsNinePagesOfFourLinesOf26) {
    const auto text = advert::message_text();
    ASSERT_EQ(text.size(), 972u);
    std::set<std::vector<std::uint8_t>> pages;
    for (int page = 0; page < 9; ++page) {
        const auto p = text.subspan(page * 108, 108);
        for (int line = 0; line < 4; ++line) {
            for (int cell = 0; cell < 26; ++cell) {
                const std::uint8_t code = p[line * 27 + cell];
                // Code 40h passes although its glyph is empty, so a page can use it for blank
                // cells; the other three empty codes are refused.
                const bool visible = code >= 0x21 && code <= 0x5D && code != 0x23 && code != 0x26 && code != 0x2A;
                EXPECT_TRUE(visible) << "page " << page + 1 << " line " << line + 1 << " cell " << cell + 1;
            }
            if (line < 3) {
                EXPECT_EQ(p[line * 27 + 26], 0) << "page " << page + 1 << " line " << line + 1;
            }
        }
        EXPECT_EQ(p[107], page < 8 ? 1 : 2) << "page " << page + 1;
        // The end code is left out, since otherwise the ninth page would count as different
        // through its closing 2 alone.
        pages.insert({p.begin(), p.end() - 1});
    }
    EXPECT_EQ(pages.size(), 9u) << "nine different pages";
}

TEST(ClosingScreen, DecodesToTheSixRowBanner) {
    const auto stream = advert::closing_screen();
    ASSERT_GE(stream.size(), 20u);
    EXPECT_TRUE(std::all_of(stream.end() - 20, stream.end(), [](std::uint8_t b) { return b == 0x18; }))
        << "twenty new lines close it";

    pc::Machine machine;
    std::uint8_t* text = machine.vga().text_memory();
    // Zero in both bytes marks a cell the decoder never wrote; a space it writes has character 20h
    // and so still counts as written.
    std::fill_n(text, pc::Vga::text_size, 0);
    advert::draw_closing_screen(machine, stream, 0);
    auto cell = [&](int row, int column) {
        return std::pair<int, int>{text[(row * 80 + column) * 2], text[(row * 80 + column) * 2 + 1]};
    };

    for (int row = 0; row < 25; ++row) {
        // Stays -1 when the row has no written cell, which is what the rows below the banner must
        // show even though the stream's closing new lines pass through them.
        int last_written = -1;
        for (int column = 0; column < 80; ++column)
            if (cell(row, column) != std::pair<int, int>{0, 0}) last_written = column;
        if (row <= 2) {
            EXPECT_EQ(last_written, 76) << "row " << row << " is 77 columns";
        } else if (row <= 5) {
            EXPECT_GT(last_written, 40) << "row " << row;
        } else {
            EXPECT_EQ(last_written, -1) << "row " << row << " stays blank";
        }
    }
    int bullets = 0;
    for (int column = 0; column < 77; ++column) {
        EXPECT_EQ(cell(0, column), (std::pair<int, int>{0xDC, 0x0F})) << "white lower-half bar, column " << column;
        // The high digit is the background and the low one the foreground: 7 is light grey, 1 is
        // blue.
        EXPECT_EQ(cell(1, column).second, 0x71) << "blue on light grey title, column " << column;
        bullets += cell(1, column).first == 0xF9;
        EXPECT_EQ(cell(2, column), (std::pair<int, int>{0xDF, 0x08})) << "dark grey upper-half bar, column " << column;
    }
    EXPECT_EQ(bullets, 2);
    for (int row = 3; row <= 5; ++row) {
        EXPECT_EQ(cell(row, 0), (std::pair<int, int>{0xC4, 0x04})) << "row " << row;
        EXPECT_EQ(cell(row, 1), (std::pair<int, int>{0xCD, 0x0C})) << "row " << row;
        for (int column = 2; column < 80; ++column) {
            const int a = cell(row, column).second;
            // Unwritten cells are skipped because these rows may have gaps and need not reach
            // column 79.
            if (cell(row, column) != std::pair<int, int>{0, 0}) {
                EXPECT_TRUE(a == 0x07 || a == 0x0F) << row << "," << column;
            }
        }
    }
}

}  // namespace
