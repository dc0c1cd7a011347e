// The two text effects against plain models of their automata, frame by
// frame: the grids as flat arrays read with a bounds test (outside counts
// as 0), every step in its order, and the picture each frame leaves in the
// fire window. The effects read their grids through guard cells instead;
// these tests show that both ways agree at every edge the heat can reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "invite/visuals/scenes.h"
#include "scene_rig.h"

namespace invite {
namespace {

using test_kit::SceneRig;
using test_kit::ShownFrame;

using Window = std::vector<std::uint8_t>;  // 240x152 pixels of a fire window

// Offsets of the eight cells around a cell in a grid 80 wide, the cell itself left out. In the
// flat array the left neighbour of column 0 is column 79 of the row above, so the sides wrap by
// one row.
constexpr int neighbours_of_heat[8] = {-81, -80, -79, -1, 1, 79, 80, 81};
constexpr int neighbours_of_flames[8] = {-241, -240, -239, -1, 1, 239, 240, 241};

// Collects the fire window from the page on display, line by line. Four neighbouring pixels share
// an address, one in each plane: x = 5 is read from plane 1, byte 1 of its line.
Window window_on_display(const pc::Vga& vga) {
    Window window;
    for (int y = 0; y < Video::fire_window_lines; ++y)
        for (int x = 0; x < 240; ++x)
            window.push_back(vga.plane(x % 4)[vga.start_address() + Video::fire_window_offset + 80 * y + x / 4]);
    return window;
}

// Linear congruential generator, modulo 2^32 by unsigned overflow. It advances the caller's seed
// and hands out the upper 16 bits, so a fixed starting seed repeats the same data in each run.
std::uint32_t next_seed(std::uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 16;
}

// --- the fire text page

struct FireModel {
    const std::vector<std::uint8_t>& font;
    const PageBuffer& page;
    std::array<std::uint8_t, 4000> heat{};
    TextBitmap text{};
    int glyph_column = 0;
    // Both flags hold 0 or FFh. page_written rises when the last glyph column is in; fire_out is
    // raised by ends() and dropped by a live heat cell of the next frame.
    std::uint8_t page_written = 0, fire_out = 0;

    // One frame of the automaton: a column of twelve glyphs while the page is still being written,
    // then averaging over the heat map. Heat is injected first, so it already spreads in the frame
    // that brought it.
    void compute_frame() {
        if (page_written == 0) {
            const int m = glyph_column / 8;
            for (int k = 0; k < 12; ++k) {
                const int c = page[30 * k + m];
                unsigned left = 0, right = 0;
                for (int r = 0; r < 12; ++r)
                    for (int p = 0; p < 8; ++p) {
                        const std::uint8_t v = font[96 * c + 8 * r + p];
                        text[240 * (4 + 12 * k + r) + 8 * m + p] = v;
                        (p < 4 ? left : right) += v;
                    }
                std::uint8_t& upper = heat[80 * (6 + 3 * k) + 10 + 2 * m];
                std::uint8_t& lower = heat[80 * (7 + 3 * k) + 10 + 2 * m];
                // Byte arithmetic that wraps: a half summing to 31 injects 248, one summing to 32
                // injects 256 & FFh = 0.
                upper = static_cast<std::uint8_t>((upper + ((8 * left) & 0xFF)) % 256);
                lower = static_cast<std::uint8_t>((lower + ((8 * right) & 0xFF)) % 256);
            }
            glyph_column += 8;
            if (glyph_column == 240) glyph_column = 0, page_written = 0xFF;
        }
        // The averages go to a second grid so that all cells read the same old state. The loop
        // skips row 0, which therefore becomes 0 when scratch replaces heat.
        std::array<std::uint8_t, 4000> scratch{};
        for (int i = 80; i < 4000; ++i) {
            unsigned s = 0;
            for (int d : neighbours_of_heat) s += (i + d < 0 || i + d >= 4000) ? 0 : heat[i + d];
            // The sum of the eight neighbours is divided by 8 and cut at 38: a lone cell of 248
            // leaves 31 in its neighbours and 0 in itself.
            const unsigned v = std::min(s / 8, 38u);
            scratch[i] = static_cast<std::uint8_t>(v);
            if (v != 0) fire_out = 0;
        }
        heat = scratch;
    }
    Window drawn() const {
        Window window;
        for (int y = 0; y < 152; ++y)
            for (int x = 0; x < 240; ++x) {
                const std::uint8_t t = text[240 * y + x];
                // Text pixels take colours from 41 up, the glow 0 to 38, magnified to blocks of
                // four by four. Pixel x = 5, y = 9 without text shows heat row 6, column 11.
                window.push_back(t ? t + 0x28 : heat[80 * (4 + y / 4) + 10 + x / 4]);
            }
        return window;
    }
    bool ends() {
        // The test comes before fire_out is raised, so the run ends on a frame with the page
        // complete and no heat left. A blank page ends with frame 30, when the last column is in.
        if (page_written == 0xFF && fire_out == 0xFF) return true;
        fire_out = 0xFF;
        return false;
    }
};

// Row 1 is the only edge of the heat map that the glow can reach: even the
// hottest page (every glyph half injecting 248) dies out nine rows above
// row 49 and ten columns inside columns 0 and 79.
enum class FontKind { mixed_greys, hottest };

class FireAgainstModel : public ::testing::TestWithParam<FontKind> {};

// The callback runs when the page has computed its frame but not yet drawn it: state is compared
// at once, the picture one frame later.
TEST_P(FireAgainstModel, FollowsTheFlatArrayAutomatonFrameByFrame) {
    std::vector<std::uint8_t> font(255 * 96);
    std::uint32_t seed = 7;
    if (GetParam() == FontKind::mixed_greys) {
        // Every glyph a different mix of greys: the injections run through
        // many sums, wraps included.
        for (auto& v : font) v = next_seed(seed) % 3 == 0 ? 0 : static_cast<std::uint8_t>(next_seed(seed) % 8);
    } else {
        // Both halves of a glyph get 31 pixels of value 1, seven rows of four and three more. 8 *
        // 31 = 248 is the largest injection before the byte wraps to 0.
        for (int c = 0; c < 255; ++c)
            for (int i = 0; i < 31; ++i)
                font[96 * c + 8 * (i / 4) + i % 4] = font[96 * c + 8 * (i / 4) + 4 + i % 4] = 1;
    }
    PageBuffer text;
    for (auto& c : text) c = static_cast<std::uint8_t>(next_seed(seed) % 255);

    SceneRig rig;
    auto bitmap = std::make_unique<TextBitmap>();
    FireTextPage page(rig.context(), *bitmap, font);
    FireModel model{font, text};
    Window last_drawn;
    bool model_ended = false;
    int frames = 0;
    std::uint8_t row_1_heat = 0;
    rig.each_frame = [&](const ShownFrame&, const pc::Vga& vga) {
        ASSERT_FALSE(model_ended) << "the model ended first";
        if (frames > 0) {
            ASSERT_EQ(window_on_display(vga), last_drawn) << "page drawn in frame " << frames;
        }
        model.compute_frame();
        ++frames;
        ASSERT_TRUE(std::ranges::equal(page.heat_map(), model.heat)) << "heat after frame " << frames;
        ASSERT_TRUE(std::ranges::equal(*bitmap, model.text)) << "text after frame " << frames;
        ASSERT_EQ(page.fire_out_flag(), model.fire_out) << frames;
        ASSERT_EQ(page.page_written_flag(), model.page_written) << frames;
        row_1_heat = std::max(row_1_heat, *std::max_element(model.heat.begin() + 80, model.heat.begin() + 160));
        last_drawn = model.drawn();
        model_ended = model.ends();
    };
    rig.begin();
    page.run(text);
    EXPECT_TRUE(model_ended);
    EXPECT_EQ(static_cast<int>(rig.waits()), frames);
    // Without this check the hottest font could pass without having tried the upper edge.
    if (GetParam() == FontKind::hottest) {
        EXPECT_GT(row_1_heat, 0) << "the glow never reached row 1";
    }
    // The last page drawn is not on display yet; it is in the draw page.
    Window drawn;
    for (int y = 0; y < 152; ++y)
        for (int x = 0; x < 240; ++x)
            drawn.push_back(rig.plane_byte(x % 4, rig.video.draw_page() + Video::fire_window_offset + 80u * y + x / 4));
    EXPECT_EQ(drawn, last_drawn);
}

INSTANTIATE_TEST_SUITE_P(Fonts, FireAgainstModel, ::testing::Values(FontKind::mixed_greys, FontKind::hottest),
                         [](const ::testing::TestParamInfo<FontKind>& case_info) {
                             return case_info.param == FontKind::hottest ? "Hottest" : "MixedGreys";
                         });

// --- the page dissolve

struct DissolveModel {
    TextBitmap text{};
    std::array<std::uint8_t, 44 * 240> flames{};  // rows 42 and 43 stay 0
    // Signed, since the right front falls by 4 a frame and can pass below 0.
    std::int16_t left_front = 0, right_front = 0;
    std::uint8_t flames_alive = 0, text_left = 0;

    // Finds the box around the text pixels and turns its corners into starting fronts, moved right
    // by a column for every 16 lines. A block at columns 100..130, rows 60..90 starts with 100 + 3
    // = 103 and 130 + 5 = 135.
    void find_fronts() {
        std::uint16_t min_x = 240, min_y = 160, max_x = 0, max_y = 0;
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 240; ++x)
                if (text[240 * y + x]) {
                    if (x <= min_x) min_x = static_cast<std::uint16_t>(x);
                    if (y <= min_y) min_y = static_cast<std::uint16_t>(y);
                }
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 240; ++x)
                if (text[240 * y + x]) {
                    if (x >= max_x) max_x = static_cast<std::uint16_t>(x);
                    if (y >= max_y) max_y = static_cast<std::uint16_t>(y);
                }
        left_front = static_cast<std::int16_t>(min_x + min_y / 16);
        right_front = static_cast<std::int16_t>(max_x + max_y / 16);
    }
    void compute_frame() {
        flames_alive = 0;
        text_left = 0;
        // Flames rise two rows. The source lies ahead of the target, so a rising index still reads
        // old values. Rows 42 and 43 feed zeros in at the bottom; row 0 is left as it was.
        for (int i = 240; i < 42 * 240; ++i) flames[i] = flames[i + 480];
        for (int j = 0; j < 38; ++j)
            for (int x = 0; x < 240; ++x)
                if (std::int16_t(x) <= left_front - j || std::int16_t(x) > right_front - j) {
                    int h = 0;
                    // The comma expression clears a pixel right after adding it, so it burns once.
                    // Four pixels of 7 give 28, hence 112 more heat.
                    for (int r = 0; r < 4; ++r) h += text[240 * (4 * j + r) + x], text[240 * (4 * j + r) + x] = 0;
                    flames[240 * j + x] = static_cast<std::uint8_t>(flames[240 * j + x] + 4 * h);
                }
        // The fronts close in by four columns a frame; once the left one has reached the right
        // one, the condition above holds for every column.
        left_front = static_cast<std::int16_t>(left_front + 4);
        right_front = static_cast<std::int16_t>(right_front - 4);
        // Row 0 still counts as a neighbour of row 1 in this pass, then the copy back sets it to
        // 0.
        std::array<std::uint8_t, 42 * 240> scratch{};
        for (int i = 240; i < 42 * 240; ++i) {
            unsigned s = 0;
            for (int d : neighbours_of_flames) s += (i + d < 0 || i + d >= 44 * 240) ? 0 : flames[i + d];
            const unsigned v = std::min(s / 8, 64u);
            scratch[i] = static_cast<std::uint8_t>(v);
            if (v != 0) flames_alive = 0xFF;
        }
        std::copy(scratch.begin(), scratch.end(), flames.begin());
    }
    // Besides drawing, this notes whether a text pixel is left in the window, so the end test has
    // to follow it in the same frame. Flames can reach 64 and are cut to 39, the last colour of
    // the glow.
    Window drawn() {
        Window window;
        for (int y = 0; y < 152; ++y)
            for (int x = 0; x < 240; ++x) {
                const std::uint8_t t = text[240 * y + x];
                if (t) text_left = 0xFF;
                window.push_back(t ? t + 0x28 : std::min<std::uint8_t>(flames[240 * (2 + y / 4) + x], 39));
            }
        return window;
    }
};

struct DissolveCase {
    const char* name;
    int first_row, last_row, first_column, last_column;  // where text pixels may be
    int one_in;                                          // density
};

class DissolveAgainstModel : public ::testing::TestWithParam<DissolveCase> {};

TEST_P(DissolveAgainstModel, FollowsTheFlatArrayAutomatonFrameByFrame) {
    const DissolveCase c = GetParam();
    SceneRig rig;
    auto bitmap = std::make_unique<TextBitmap>();
    std::uint32_t seed = 11;
    for (int y = c.first_row; y <= c.last_row; ++y)
        for (int x = c.first_column; x <= c.last_column; ++x)
            if (next_seed(seed) % c.one_in == 0)
                (*bitmap)[240 * y + x] = static_cast<std::uint8_t>(1 + next_seed(seed) % 7);
    // The corners of the region, so that the box is exactly the region.
    for (int y : {c.first_row, c.last_row})
        for (int x : {c.first_column, c.last_column}) (*bitmap)[240 * y + x] = 7;

    // The model takes its copy of the bitmap before the run, because the scene burns its own in
    // place.
    DissolveModel model;
    model.text = *bitmap;
    model.find_fronts();
    PageDissolve dissolve(rig.context(), *bitmap);
    Window last_drawn;
    bool model_ended = false;
    int frames = 0;
    rig.each_frame = [&](const ShownFrame& frame, const pc::Vga& vga) {
        if (frame.frame_counter - rig.start_counter + 1 < 2) return;  // the wait before the hot palette
        ASSERT_FALSE(model_ended) << "the model ended first";
        if (frames > 0) {
            ASSERT_EQ(window_on_display(vga), last_drawn) << "page drawn in frame " << frames;
        }
        model.compute_frame();
        ++frames;
        ASSERT_TRUE(std::ranges::equal(dissolve.flame_buffer(), std::span(model.flames).first(42 * 240)))
            << "flames after frame " << frames;
        ASSERT_TRUE(std::ranges::equal(*bitmap, model.text)) << "text after frame " << frames;
        ASSERT_EQ(dissolve.left_front(), model.left_front);
        ASSERT_EQ(dissolve.right_front(), model.right_front);
        ASSERT_EQ(dissolve.flames_alive_flag(), model.flames_alive) << frames;
        last_drawn = model.drawn();
        model_ended = model.flames_alive == 0 && model.text_left == 0;
    };
    rig.begin();
    dissolve.run();
    EXPECT_TRUE(model_ended);
    // One wait more than frames: the callback skipped the first.
    EXPECT_EQ(static_cast<int>(rig.waits()), frames + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Bitmaps, DissolveAgainstModel,
    ::testing::Values(DissolveCase{"FullWidthPage", 4, 147, 0, 239, 3},     // both flame edges wrap
                      DissolveCase{"WholeShownBitmap", 0, 151, 0, 239, 2},  // flame row 0 feeds row 1
                      DissolveCase{"NarrowBlock", 60, 90, 100, 130, 1},     // fronts start inside
                      DissolveCase{"LowRowsOnly", 150, 159, 5, 20, 2}),     // the box sees rows 152..159
    [](const ::testing::TestParamInfo<DissolveCase>& case_info) { return case_info.param.name; });

// --- the two palettes: 40 entries each, the rest of the DAC left alone

TEST(TextEffectModel, ColdAndHotPalettesFillEntries0To39) {
    using Rgb = std::array<std::uint8_t, 3>;
    SceneRig rig;
    const std::uint8_t untouched[6] = {1, 2, 3, 4, 5, 6};
    rig.video.set_palette_entries(40, untouched);  // entries 40 and 41
    auto entry = [&](int e) {
        const auto& dac = rig.machine.vga().dac();
        return Rgb{dac[3 * e], dac[3 * e + 1], dac[3 * e + 2]};
    };
    auto bitmap = std::make_unique<TextBitmap>();
    const std::vector<std::uint8_t> font(255 * 96, 0);
    PageBuffer blank;
    blank.fill(' ');
    FireTextPage page(rig.context(), *bitmap, font);
    page.run(blank);
    const std::pair<int, Rgb> cold[] = {{0, {0, 0, 0}},   {1, {0, 0, 4}},     {15, {0, 0, 60}},   {16, {0, 0, 63}},
                                        {17, {4, 4, 63}}, {31, {60, 60, 63}}, {32, {63, 63, 63}}, {39, {63, 63, 63}},
                                        {40, {1, 2, 3}},  {41, {4, 5, 6}}};
    for (const auto& [e, rgb] : cold) EXPECT_EQ(entry(e), rgb) << "cold entry " << e;

    PageDissolve dissolve(rig.context(), *bitmap);
    dissolve.run();
    // Red climbs by 8 to 56, then stays at 60 while green rises by 4 from entry 9 and blue by 4
    // from entry 25: entry 39 has blue 4 * 15 = 60.
    const std::pair<int, Rgb> hot[] = {{0, {0, 0, 0}},     {1, {8, 0, 0}},    {7, {56, 0, 0}},   {8, {60, 0, 0}},
                                       {9, {60, 4, 0}},    {23, {60, 60, 0}}, {24, {60, 60, 0}}, {25, {60, 60, 4}},
                                       {39, {60, 60, 60}}, {40, {1, 2, 3}},   {41, {4, 5, 6}}};
    for (const auto& [e, rgb] : hot) EXPECT_EQ(entry(e), rgb) << "hot entry " << e;
}

}  // namespace
}  // namespace invite
