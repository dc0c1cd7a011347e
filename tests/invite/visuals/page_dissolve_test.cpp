#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

#include "invite/visuals/scenes.h"
#include "scene_rig.h"

namespace invite {
namespace {

using test_kit::SceneRig;
using test_kit::ShownFrame;

struct PageDissolveTest : ::testing::Test {
    std::unique_ptr<TextBitmap> bitmap = std::make_unique<TextBitmap>();
    SceneRig rig;

    std::uint8_t& text(int x, int y) { return (*bitmap)[240 * y + x]; }
    static bool all_zero(std::span<const std::uint8_t> bytes) {
        return std::ranges::all_of(bytes, [](std::uint8_t v) { return v == 0; });
    }
};

TEST_F(PageDissolveTest, EmptyBitmapGivesFronts250And0AndEndsAfterItsFirstFrame) {
    PageDissolve dissolve(rig.context(), *bitmap);
    rig.begin();
    dissolve.run();
    EXPECT_EQ(rig.waits(), 2u);  // the wait before the hot palette, and one frame
    EXPECT_EQ(dissolve.left_front(), 250 + 4);
    EXPECT_EQ(dissolve.right_front(), 0 - 4);
    EXPECT_EQ(dissolve.flames_alive_flag(), 0);
    EXPECT_EQ(dissolve.text_left_flag(), 0);
    // The hot palette: dark red, red to yellow, yellow to near white.
    const auto& dac = rig.machine.vga().dac();
    EXPECT_EQ(dac[3 * 7], 56);
    EXPECT_EQ(dac[3 * 8 + 0], 60);
    EXPECT_EQ(dac[3 * 23 + 1], 60);
    EXPECT_EQ(dac[3 * 39 + 2], 60);
}

// The fronts start at the text's ends, leaning one column for every 16 rows
// down, and the burn in a flame row j reaches j columns less far.
TEST_F(PageDissolveTest, FrontsLeanAndCompareSigned) {
    for (int y = 4; y < 148; ++y)
        for (int x = 0; x < 240; ++x) text(x, y) = 1;
    PageDissolve dissolve(rig.context(), *bitmap);
    TextBitmap after_first_frame{};
    rig.each_frame = [&](const ShownFrame& frame, const pc::Vga&) {
        if (frame.frame_counter - rig.start_counter + 1 == 2) after_first_frame = *bitmap;
    };
    rig.begin();
    dissolve.run();
    // left front 0 + 4 / 16 = 0, right front 239 + 147 / 16 = 248.
    for (int y = 4; y < 148; ++y) {
        const int j = y / 4;
        for (int x = 0; x < 240; ++x) {
            const bool burnt = x <= 0 - j || x > 248 - j;
            ASSERT_EQ(after_first_frame[240 * y + x], burnt ? 0 : 1) << x << "," << y;
        }
    }
    EXPECT_TRUE(all_zero(*bitmap));
    EXPECT_TRUE(all_zero(dissolve.flame_buffer()));
}

TEST_F(PageDissolveTest, BoundingBoxDividesTheRowsBy16) {
    text(40, 100) = 3;  // minimum and maximum at once: fronts 40 + 6
    PageDissolve dissolve(rig.context(), *bitmap);
    std::int16_t left = 0, right = 0;
    rig.each_frame = [&](const ShownFrame& frame, const pc::Vga&) {
        if (frame.frame_counter - rig.start_counter + 1 == 2)
            left = dissolve.left_front(), right = dissolve.right_front();
    };
    rig.begin();
    dissolve.run();
    EXPECT_EQ(left, 46 + 4);
    EXPECT_EQ(right, 46 - 4);
}

// Flames stay at most 64 and are drawn at most 39; a burnt pixel is 0, so
// after the burn the flames only rise and cool: their total never grows.
TEST_F(PageDissolveTest, FlamesStayInRangeAndOnlyCoolOnceTheTextHasBurnt) {
    for (int y = 4; y < 148; ++y)
        for (int x = 0; x < 240; ++x) text(x, y) = static_cast<std::uint8_t>((x * 7 + y * 3) % 9 < 4 ? 7 : 0);
    PageDissolve dissolve(rig.context(), *bitmap);
    std::vector<long> totals;
    std::vector<bool> text_left;
    std::uint8_t hottest = 0;
    rig.each_frame = [&](const ShownFrame& frame, const pc::Vga& vga) {
        const auto flames = dissolve.flame_buffer();
        for (int i = 0; i < 240; ++i) ASSERT_EQ(flames[i], 0) << "row 0";
        for (std::uint8_t v : flames) ASSERT_LE(v, 64);
        hottest = std::max(hottest, *std::ranges::max_element(flames));
        totals.push_back(std::accumulate(flames.begin(), flames.end(), 0L));
        text_left.push_back(!all_zero(*bitmap));
        // The page on display: flames 0..39, text 29h..2Fh.
        for (int y = 0; y < Video::fire_window_lines; ++y)
            for (int b = 0; b < Video::fire_window_bytes; ++b)
                for (int p = 0; p < 4; ++p) {
                    const std::uint8_t v = vga.plane(p)[frame.info.start + Video::fire_window_offset + 80 * y + b];
                    ASSERT_TRUE(v <= 39 || (v >= 0x29 && v <= 0x2F)) << int(v);
                }
    };
    rig.begin();
    dissolve.run();
    EXPECT_EQ(hottest, 64);
    const auto burnt = std::ranges::find(text_left, false) - text_left.begin();
    ASSERT_LT(burnt, static_cast<long>(totals.size()));
    for (std::size_t k = static_cast<std::size_t>(burnt) + 1; k < totals.size(); ++k)
        EXPECT_LE(totals[k], totals[k - 1]) << k;
    EXPECT_TRUE(all_zero(*bitmap));
    EXPECT_TRUE(all_zero(dissolve.flame_buffer()));
    EXPECT_EQ(dissolve.flames_alive_flag(), 0);
    EXPECT_EQ(dissolve.text_left_flag(), 0);
}

// Heat burnt out of bitmap rows 4j..4j+3 lands in flame row j and rises two
// flame rows a frame.
TEST_F(PageDissolveTest, HeatOfOnePixelRisesTwoRowsAFrame) {
    text(120, 120) = 7;  // flame row 30; fronts 127 both, so row 30 burns at once
    PageDissolve dissolve(rig.context(), *bitmap);
    std::vector<std::vector<std::uint8_t>> buffers;
    rig.each_frame = [&](const ShownFrame&, const pc::Vga&) {
        buffers.emplace_back(dissolve.flame_buffer().begin(), dissolve.flame_buffer().end());
    };
    rig.begin();
    dissolve.run();
    ASSERT_GE(buffers.size(), 3u);
    // Frame 1 (second recording): 28 in (30, 120), spread to its neighbours: 3 each.
    const std::vector<std::uint8_t>& first = buffers[1];
    EXPECT_EQ(first[240 * 29 + 120], 3);
    EXPECT_EQ(first[240 * 31 + 121], 3);
    EXPECT_EQ(first[240 * 30 + 120], 0);
    EXPECT_EQ(std::accumulate(first.begin(), first.end(), 0), 24);
    // Frame 2: risen by two rows, then averaged: the centre (28, 120) sums 3 x 8.
    EXPECT_EQ(buffers[2][240 * 28 + 120], 3);
}

TEST_F(PageDissolveTest, EscStartsTheFadeOutAndTheFlamesGoOn) {
    for (int x = 60; x < 180; ++x) text(x, 50) = 7;
    PageDissolve dissolve(rig.context(), *bitmap);
    rig.press_esc_at(3, 5);
    rig.begin();
    dissolve.run();
    const std::uint32_t frames = rig.waits();
    EXPECT_GT(frames, 5u);
    EXPECT_EQ(rig.fade_out.fade_out_flag(), 1);
    // Wait 1 is before the first frame; ESC seen after wait 3 (frame 2), stepped from frame 3 on.
    EXPECT_EQ(rig.fade_out.steps_left(), 64 - (frames - 3));
}

}  // namespace
}  // namespace invite
