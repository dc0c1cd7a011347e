/*
 * Runs FireTextPage against a test rig and checks the heat map, the text bitmap, the video pages
 * and the number of frames taken. Small helpers build the fonts and page texts; the fixture holds
 * the bitmap and the rig, and each test constructs its page over both, then calls begin() before
 * run(). States that later frames overwrite are captured in the rig's each_frame callback, since
 * run() returns only when the whole page is finished. Pixel checks go through the planar layout of
 * video memory, where four neighbouring pixels share one address.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "invite/visuals/scenes.h"
#include "scene_rig.h"

namespace invite {
namespace {

using test_kit::SceneRig;
using test_kit::ShownFrame;

// Twelve rows of eight pixels, one byte per pixel: 12 x 8 = 96.
constexpr int glyph_bytes = 96;

std::vector<std::uint8_t> empty_font() { return std::vector<std::uint8_t>(255 * glyph_bytes, 0); }

// Pixel (row, column) of glyph `code`.
std::uint8_t& glyph_pixel(std::vector<std::uint8_t>& font, int code, int row, int column) {
    // Rows lie one after the other: row 1, column 2 of 'A' (65) is byte 65 x 96 + 8 + 2 = 6250.
    // The reference points into the vector, and code must stay within 0..254 because the fonts
    // here hold 255 glyphs.
    return font[code * glyph_bytes + 8 * row + column];
}

// A font whose letters are made of a few strokes of level 7 and some greys.
std::vector<std::uint8_t> letter_font() {
    std::vector<std::uint8_t> font = empty_font();
    // Rows 0 and 11 stay blank. For 'A' (65), row 1, column 0 gives 3 + 0 + 65 = 68, a multiple of
    // 4, so that pixel is set; the strokes in its row 5 get level 1 + 65 % 7 = 3.
    for (int code = 'A'; code <= 'Z'; ++code)
        for (int row = 1; row < 11; ++row)
            for (int column = 0; column < 8; ++column)
                if ((row * 3 + column * 5 + code) % 4 == 0)
                    glyph_pixel(font, code, row, column) = static_cast<std::uint8_t>(row == 5 ? 1 + code % 7 : 7);
    // A hot block: both halves sum to 31, the largest injection (8 x 31 = 248).
    for (int i = 0; i < 31; ++i) glyph_pixel(font, '#', i / 4, i % 4) = glyph_pixel(font, '#', i / 4, 4 + i % 4) = 1;
    return font;
}

// The cast matters for codes above 127: '\xFF' may be -1 as a char, but fills the page with 255.
PageBuffer page_of(char fill) {
    PageBuffer page;
    page.fill(static_cast<std::uint8_t>(fill));
    return page;
}

PageBuffer letter_page() {
    PageBuffer page;
    // The blank is tested first, so it wins where both patterns meet: cell 52 is 4 x 13 but also
    // 52 % 7 == 3, and becomes a space. Cell 0 is '#', cell 1 is 'A' + 11 = 'L'.
    for (int i = 0; i < page_buffer_size; ++i)
        page[i] = static_cast<std::uint8_t>(i % 7 == 3 ? ' ' : i % 13 == 0 ? '#' : 'A' + (i * 11) % 26);
    return page;
}

struct FireTextPageTest : ::testing::Test {
    std::unique_ptr<TextBitmap> bitmap = std::make_unique<TextBitmap>();
    SceneRig rig;

    // Every byte of the fire window of both text pages, all planes.
    void fill_both_windows(std::uint8_t value) {
        rig.video.select_planes(0x0F);
        for (std::uint16_t page : {std::uint16_t{0}, std::uint16_t{0x7D00}})
            for (int y = 0; y < Video::fire_window_lines; ++y)
                for (int b = 0; b < Video::fire_window_bytes; ++b)
                    rig.video.write(page + Video::fire_window_offset + 80u * y + b, value);
    }
    // Pixel (41, 2) is in plane 1, at byte 2 x 80 + 10 = 170 from the start of the window.
    std::uint8_t window_pixel(std::uint16_t page, int x, int y) const {
        return rig.plane_byte(x % 4, page + Video::fire_window_offset + 80u * y + x / 4);
    }
};

TEST_F(FireTextPageTest, BlankPageInjectsNothingDrawsNothingAndTakesThirtyFrames) {
    const std::vector<std::uint8_t> font = empty_font();
    FireTextPage page(rig.context(), *bitmap, font);
    // Non-zero filler in both pages makes a window that was not cleared show up as 0x55 in the
    // pixel check below.
    fill_both_windows(0x55);
    bool heat_seen = false;
    // Heat is looked for in each frame, because a glow that had died out by the end would be
    // missed in the final map.
    rig.each_frame = [&](const ShownFrame&, const pc::Vga&) {
        heat_seen = heat_seen || std::ranges::any_of(page.heat_map(), [](std::uint8_t v) { return v != 0; });
    };
    rig.begin();
    page.run(page_of(' '));
    EXPECT_EQ(rig.waits(), 30u);
    EXPECT_FALSE(heat_seen);
    EXPECT_TRUE(std::ranges::all_of(*bitmap, [](std::uint8_t v) { return v == 0; }));
    for (std::uint16_t drawn : {std::uint16_t{0}, std::uint16_t{0x7D00}})
        for (int y = 0; y < Video::fire_window_lines; ++y)
            for (int x = 0; x < 240; ++x) ASSERT_EQ(window_pixel(drawn, x, y), 0) << drawn << " " << x << "," << y;
    EXPECT_EQ(page.page_written_flag(), 0xFF);
    EXPECT_EQ(page.glyph_column(), 0);
}

// Only the low 8 bits of 8 x (pixel sum of a glyph half) are injected: the
// left half into heat cell (6, 10), the right half into (7, 10). After the
// first update their neighbours above and below show an eighth of it.
struct InjectionCase {
    int left_pixels, left_level, right_pixels, right_level;
    std::uint8_t upper, lower;  // injected into (6, 10) and (7, 10)
};

class FireTextPageInjection : public FireTextPageTest, public ::testing::WithParamInterface<InjectionCase> {};

TEST_P(FireTextPageInjection, AddsTheLowEightBitsOfEightTimesTheSum) {
    const InjectionCase c = GetParam();
    std::vector<std::uint8_t> font = empty_font();
    for (int i = 0; i < c.left_pixels; ++i)
        glyph_pixel(font, 'X', i / 4, i % 4) = static_cast<std::uint8_t>(c.left_level);
    for (int i = 0; i < c.right_pixels; ++i)
        glyph_pixel(font, 'X', i / 4, 4 + i % 4) = static_cast<std::uint8_t>(c.right_level);
    PageBuffer text = page_of(' ');
    // A single glyph on an otherwise blank page, so no other injection can reach the cells checked
    // below.
    text[0] = 'X';
    FireTextPage page(rig.context(), *bitmap, font);
    std::vector<std::uint8_t> after_first_update;
    rig.each_frame = [&](const ShownFrame&, const pc::Vga&) {
        // Only the first call stores a copy; later updates spread the heat further and would spoil
        // the simple eighths.
        if (after_first_update.empty()) after_first_update.assign(page.heat_map().begin(), page.heat_map().end());
    };
    rig.begin();
    page.run(text);
    ASSERT_FALSE(after_first_update.empty());
    // For the last case, 96 and 24, the cells above and below show 12 and 3, and (6, 11) shows (96
    // + 24) / 8 = 15. Cell (6, 10) holds only the lower share, so a cell's own heat does not count
    // towards its new value.
    auto heat = [&](int r, int col) { return after_first_update[80 * r + col]; };
    EXPECT_EQ(heat(5, 10), c.upper / 8);
    EXPECT_EQ(heat(7, 10), c.upper / 8);
    EXPECT_EQ(heat(6, 10), c.lower / 8);
    EXPECT_EQ(heat(8, 10), c.lower / 8);
    EXPECT_EQ(heat(6, 11), (c.upper + c.lower) / 8);  // both are its neighbours
    EXPECT_EQ(heat(6, 12), 0);
}

// In the third case 96 x 8 = 768 and 64 x 8 = 512 are both multiples of 256, so even bright glyph
// halves inject nothing.
INSTANTIATE_TEST_SUITE_P(GlyphHalves, FireTextPageInjection,
                         ::testing::Values(InjectionCase{32, 1, 48, 7, 0,
                                                         128},  // 32 x 8 = 256 wraps to 0; 336 x 8 = 2688 -> 128
                                           InjectionCase{33, 1, 0, 0, 8, 0},      // 264 -> 8
                                           InjectionCase{16, 6, 32, 2, 0, 0},     // sums 96 and 64
                                           InjectionCase{20, 7, 1, 3, 96, 24}));  // 140 x 8 = 1120 -> 96

TEST_F(FireTextPageTest, HeatStaysInRangeAndTheBitmapMarginsStayEmpty) {
    const std::vector<std::uint8_t> font = letter_font();
    FireTextPage page(rig.context(), *bitmap, font);
    int frames = 0;
    std::uint8_t hottest = 0;
    rig.each_frame = [&](const ShownFrame&, const pc::Vga&) {
        ++frames;
        for (int i = 0; i < FireTextPage::heat_cells; ++i) {
            // A failed ASSERT leaves only this callback, not the test: the page runs on and later
            // frames are still checked.
            ASSERT_LE(page.heat_map()[i], 38) << "cell " << i << " frame " << frames;
            hottest = std::max(hottest, page.heat_map()[i]);
        }
        for (int i = 0; i < 80; ++i) ASSERT_EQ(page.heat_map()[i], 0) << "row 0, frame " << frames;
        // Visits rows 0..3, then jumps to 148..159. The twelve text lines fill the 144 rows
        // between them.
        for (int y = 0; y < 160; y = y == 3 ? 148 : y + 1)
            for (int x = 0; x < 240; ++x) ASSERT_EQ((*bitmap)[240 * y + x], 0);
    };
    rig.begin();
    page.run(letter_page());
    EXPECT_GT(rig.waits(), 30u);  // the glow outlives the writing
    EXPECT_EQ(frames, static_cast<int>(rig.waits()));
    // Reaching 38 exactly shows that the bound checked in each frame is tight.
    EXPECT_EQ(hottest, 38);
    EXPECT_TRUE(std::ranges::all_of(page.heat_map(), [](std::uint8_t v) { return v == 0; }));
}

TEST_F(FireTextPageTest, LeavesTheWholePageInTheBitmapAndTheLastDrawnPageHidden) {
    const std::vector<std::uint8_t> font = letter_font();
    const PageBuffer text = letter_page();
    FireTextPage page(rig.context(), *bitmap, font);
    rig.begin();
    page.run(text);

    // Text line k, column m has its top left corner at bitmap row 4 + 12k, column 8m: cell 63 (k =
    // 2, m = 3) starts at row 28, column 24.
    for (int k = 0; k < 12; ++k)
        for (int m = 0; m < 30; ++m)
            for (int r = 0; r < 12; ++r)
                for (int c = 0; c < 8; ++c)
                    ASSERT_EQ((*bitmap)[240 * (4 + 12 * k + r) + 8 * m + c], font[96 * text[30 * k + m] + 8 * r + c]);

    // The draw page names the page drawn last; the display shows the other.
    const std::uint16_t drawn = rig.video.draw_page();
    EXPECT_NE(rig.machine.vga().start_address(), drawn);
    EXPECT_EQ(rig.machine.vga().start_address(), drawn == 0 ? 0x7D00 : 0);
    // Text on black: the fire is out.
    for (int y = 0; y < Video::fire_window_lines; ++y)
        for (int x = 0; x < 240; ++x) {
            const std::uint8_t v = (*bitmap)[240 * y + x];
            // Text levels 1..7 appear as colours 29h..2Fh, above the hottest glow of 38 (26h), so
            // the two cannot be confused. Level 0 is transparent and shows the glow, which is 0 by
            // now.
            ASSERT_EQ(window_pixel(drawn, x, y), v ? v + 0x28 : 0) << x << "," << y;
        }
}

TEST_F(FireTextPageTest, DrawsTheGlowInFourByFourBlocksBehindTheText) {
    const std::vector<std::uint8_t> font = letter_font();
    FireTextPage page(rig.context(), *bitmap, font);
    std::vector<std::uint8_t> heat_of_frame_5, window_of_frame_5;
    rig.each_frame = [&](const ShownFrame& frame, const pc::Vga& vga) {
        const std::uint32_t wait = frame.frame_counter - rig.start_counter + 1;
        // Heat must be saved in the same frame that drew it, as the next update replaces it, while
        // its picture is visible only one wait later.
        if (wait == 5) heat_of_frame_5.assign(page.heat_map().begin(), page.heat_map().end());
        // In frame 6 the page drawn in frame 5 goes on display.
        if (wait == 6) {
            for (int y = 0; y < Video::fire_window_lines; ++y)
                for (int x = 0; x < 240; ++x)
                    window_of_frame_5.push_back(
                        vga.plane(x % 4)[vga.start_address() + Video::fire_window_offset + 80 * y + x / 4]);
        }
    };
    rig.begin();
    page.run(letter_page());
    ASSERT_EQ(window_of_frame_5.size(), 240u * 152u);
    ASSERT_EQ(heat_of_frame_5.size(), 4000u);
    EXPECT_TRUE(std::ranges::any_of(heat_of_frame_5, [](std::uint8_t v) { return v != 0; }));
    for (int y = 0; y < Video::fire_window_lines; ++y)
        for (int x = 0; x < 240; ++x) {
            // Each heat cell covers 4 x 4 pixels, offset by 4 rows and 10 columns: pixel (100, 50)
            // takes cell (16, 35), which is index 1315.
            const std::uint8_t heat = heat_of_frame_5[80 * (4 + y / 4) + 10 + x / 4];
            // Five character columns (x < 40) are written by frame 5; the rest is glow alone.
            const std::uint8_t text = x < 40 ? (*bitmap)[240 * y + x] : 0;
            ASSERT_EQ(window_of_frame_5[240 * y + x], text ? text + 0x28 : heat) << x << "," << y;
        }
}

// Code 255 has no glyph in the 255-glyph font: it writes an empty cell
// instead of reading past the font.
TEST_F(FireTextPageTest, ACodeBeyondTheFontWritesAnEmptyCell) {
    // With every font byte set to 7, a glyph read from anywhere in the font would leave non-zero
    // pixels in the bitmap.
    std::vector<std::uint8_t> font(255 * glyph_bytes, 7);
    FireTextPage page(rig.context(), *bitmap, font);
    rig.begin();
    page.run(page_of('\xFF'));
    EXPECT_EQ(rig.waits(), 30u);
    EXPECT_TRUE(std::ranges::all_of(*bitmap, [](std::uint8_t v) { return v == 0; }));
}

TEST_F(FireTextPageTest, EscStartsTheFadeOutWhichThePageFlipThenSteps) {
    const std::vector<std::uint8_t> font = empty_font();
    FireTextPage page(rig.context(), *bitmap, font);
    // A blank page takes a fixed 30 frames, which makes the number of fade steps after the key
    // press exact.
    rig.press_esc_at(10, 12);
    rig.begin();
    page.run(page_of(' '));
    EXPECT_EQ(rig.waits(), 30u);  // ESC does not stop the page
    EXPECT_EQ(rig.fade_out.fade_out_flag(), 1);
    EXPECT_EQ(rig.fade_out.steps_left(), 64 - 20);  // one step in each of frames 11..30
}

}  // namespace
}  // namespace invite
