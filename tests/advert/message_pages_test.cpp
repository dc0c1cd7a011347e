// Building message pages into the text layer, with a font whose glyph of
// code k is filled with one value, so each cell shows which code drew it.
#include "advert/message_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "advert/stored_data.h"

namespace {

using advert::TextLayer;

// Each case builds one page from a small text into a layer full of marker bytes, then checks both
// the position returned for the next call and every pixel of the layer. The expected pixels come
// from the same fill rule that made the test font, so a wrong code, a shifted cell or a write
// outside the cells shows up. A last test walks the stored text with the stored font, feeding each
// returned position into the next call.
constexpr std::uint8_t marker = 0xEE;

bool is_empty_code(int code) { return code == 0x23 || code == 0x26 || code == 0x2A || code == 0x40; }
// Drawn glyphs get 1..14, which keeps them apart from the 0 of an empty glyph and from the marker.
// Codes 14 apart share a value: A (65) and O (79) both give 10, so a mix-up of those two would go
// unnoticed.
std::uint8_t fill_of(int code) { return is_empty_code(code) ? 0 : static_cast<std::uint8_t>(1 + code % 14); }

// Built on the first call and shared by the cases afterwards. Glyphs lie one after another from
// first_glyph_code, so a code's glyph starts at its distance from that code times glyph_bytes.
const std::array<std::uint8_t, advert::big_font_size>& test_font() {
    static const auto font = [] {
        std::array<std::uint8_t, advert::big_font_size> f{};
        for (int code = advert::first_glyph_code; code <= advert::last_glyph_code; ++code)
            std::fill_n(f.begin() + (code - advert::first_glyph_code) * advert::glyph_bytes, advert::glyph_bytes,
                        fill_of(code));
        return f;
    }();
    return font;
}

std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// One call of the builder: text and position go in, next_position is the value it must return, and
// 0 there means the following call begins the text again.
struct Case {
    const char* shows;
    std::string text;
    std::size_t position;
    std::size_t next_position;
    // One string of 26 cells a line: the code drawn there, '~' where the layer keeps its marker.
    std::array<std::string, 4> cells;
};

// Cells the builder must not touch. This differs from a cell of @, whose empty glyph is drawn and
// overwrites the marker with 0.
const std::string untouched(26, '~');
const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

class BuildNextMessagePage : public testing::TestWithParam<Case> {};

TEST_P(BuildNextMessagePage, DrawsTheseCells) {
    const Case& c = GetParam();
    TextLayer layer;
    layer.fill(marker);
    const auto text = bytes(c.text);

    EXPECT_EQ(advert::build_next_message_page(text, c.position, test_font(), layer), c.next_position) << c.shows;

    for (int y = 0; y < advert::text_layer_height; ++y)
        for (int x = 0; x < advert::text_layer_width; ++x) {
            const int line = y / 12, cell = x / 12;
            // A line's 26 cells of 12 pixels end at x = 311; columns 312..319 fall into cell 26
            // and must keep the marker.
            const char code = cell < 26 ? c.cells[static_cast<std::size_t>(line)][static_cast<std::size_t>(cell)] : '~';
            const std::uint8_t expected = code == '~' ? marker : fill_of(static_cast<unsigned char>(code));
            ASSERT_EQ(layer[static_cast<std::size_t>(y * 320 + x)], expected)
                << c.shows << ": line " << line << " cell " << cell << " (" << x << ", " << y << ")";
        }
}

// Four lines of 26 codes and three zero separators make 107 bytes, so with its end code the page
// takes 108. The zeros are added as single characters because a zero inside a literal would cut
// the string short there. It must stay below alphabet, which has to be initialised first.
const std::string page_lines = alphabet + '\0' + "0123456789@@@@@@@@@@@@@@@@" + '\0' + "!(),-./:;<=>?[\\]'\"$%+@@@@@" +
                               '\0' + "@#&*@@@@@@@@@@@@@@@@@@@@@@";

// Code 0 ends a line, 1 ends a page and 2 ends the text. Strings with zeros inside carry an
// explicit length for the same reason as above, and the literal after \xFF is split because the B
// would otherwise be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuildNextMessagePage,
    testing::Values(
        Case{"a full page, then the page after it",
             page_lines + '\1' + "B\2",
             0,
             page_lines.size() + 1,
             {alphabet, "0123456789@@@@@@@@@@@@@@@@", "!(),-./:;<=>?[\\]'\"$%+@@@@@", "@#&*@@@@@@@@@@@@@@@@@@@@@@"}},
        Case{"the last page sends the next call to the first",
             "A\1" + page_lines + '\2',
             2,
             0,
             {alphabet, "0123456789@@@@@@@@@@@@@@@@", "!(),-./:;<=>?[\\]'\"$%+@@@@@", "@#&*@@@@@@@@@@@@@@@@@@@@@@"}},
        Case{"a page of code 2 alone changes nothing", "AB\1\2", 3, 0, {untouched, untouched, untouched, untouched}},
        Case{"short lines and missing lines leave the page before on show",
             std::string("AB\0C\1", 5),
             0,
             5,
             {"AB" + untouched.substr(2), "C" + untouched.substr(1), untouched, untouched}},
        Case{"glyphs past 26 in a line are not drawn",
             alphabet + "1234\1",
             0,
             31,
             {alphabet, untouched, untouched, untouched}},
        Case{"lines past four are not drawn",
             std::string("A\0B\0C\0D\0E\0F\2", 12),
             0,
             0,
             {"A" + untouched.substr(1), "B" + untouched.substr(1), "C" + untouched.substr(1),
              "D" + untouched.substr(1)}},
        Case{"codes 03h..20h and above 5Dh are skipped",
             "A\x03\x20\x1F\x5E\x7F\xFF"
             "B\1",
             0,
             9,
             {"AB" + untouched.substr(2), untouched, untouched, untouched}},
        Case{"a text without its end stops at the end and starts over",
             "AB",
             0,
             0,
             {"AB" + untouched.substr(2), untouched, untouched, untouched}},
        Case{"a position past the end starts over", "AB\2", 7, 0, {untouched, untouched, untouched, untouched}}));

TEST(StoredMessagePages, RepeatInOrderAfterTheNinth) {
    TextLayer layer{}, first{};
    std::vector<std::size_t> starts;
    std::size_t position = 0;
    for (int page = 0; page < 9; ++page) {
        starts.push_back(position);
        position = advert::build_next_message_page(advert::message_text(), position, advert::big_font(), layer);
        if (page == 0) first = layer;
        EXPECT_EQ(position == 0, page == 8) << "page " << page + 1;
    }
    for (std::size_t p = 1; p < starts.size(); ++p) EXPECT_EQ(starts[p], 108 * p);
    EXPECT_EQ(advert::build_next_message_page(advert::message_text(), position, advert::big_font(), layer), 108u);
    // The layer is never cleared between calls, so this holds only while the first page overwrites
    // everything the ninth left behind.
    EXPECT_EQ(layer, first) << "every page fills all four lines, so the first page comes back whole";
}

}  // namespace
