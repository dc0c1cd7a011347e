#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "invite/visuals/scenes.h"
#include "scene_rig.h"

namespace invite {
namespace {

using test_kit::SceneRig;
using test_kit::ShownFrame;

struct BackgroundFadeInTest : ::testing::Test {
    SceneRig rig;
    std::vector<std::uint8_t> picture = std::vector<std::uint8_t>(64000);
    std::vector<std::uint8_t> palette = std::vector<std::uint8_t>(768);

    BackgroundFadeInTest() {
        for (int i = 0; i < 64000; ++i) picture[i] = static_cast<std::uint8_t>((i % 320 + i / 320 * 3) % 256);
        // Every component from 0 to 63 occurs; the smallest is 0.
        for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>((i * 5) % 64);
    }
};

TEST_F(BackgroundFadeInTest, ShiftsPictureAndPaletteBy56AndFadesFromWhiteIn66Frames) {
    BackgroundFadeIn scene(rig.context(), picture, palette);
    std::vector<std::array<std::uint8_t, 768>> dacs;
    rig.each_frame = [&](const ShownFrame& frame, const pc::Vga&) { dacs.push_back(frame.dac); };
    rig.begin();
    scene.run();
    EXPECT_EQ(rig.waits(), 66u);

    for (int i = 0; i < 64000; ++i)
        ASSERT_EQ(scene.background_picture()[i], static_cast<std::uint8_t>(picture[i] + 56));
    for (int e = 0; e < 256; ++e)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(scene.background_palette()[3 * e + c], e < 56 ? palette[3 * e + c] : palette[3 * (e - 56) + c])
                << e;
    // Both pages hold the shifted picture.
    for (std::uint16_t page : {std::uint16_t{0}, std::uint16_t{0x7D00}})
        for (int i = 0; i < 64000; i += 7) {
            const int x = i % 320, y = i / 320;
            ASSERT_EQ(rig.plane_byte(x % 4, page + 80 * y + x / 4), scene.background_picture()[i]) << page << " " << i;
        }
    // White from the second wait (dacs[1]) on; each pass written after a
    // wait shows one step lower; the last equals the palette.
    ASSERT_EQ(dacs.size(), 66u);
    EXPECT_TRUE(std::ranges::all_of(dacs[1], [](std::uint8_t v) { return v == 63; }));
    for (std::size_t k = 2; k < dacs.size(); ++k)
        for (int i = 0; i < 768; ++i)
            ASSERT_EQ(dacs[k][i], std::max<int>(scene.background_palette()[i], 63 - static_cast<int>(k - 2))) << k;
    EXPECT_TRUE(std::ranges::equal(rig.machine.vga().dac(), scene.background_palette()));
    EXPECT_EQ(rig.machine.vga().start_address(), 0);
}

TEST_F(BackgroundFadeInTest, AnAllWhitePaletteEndsAfterOnePass) {
    std::ranges::fill(palette, 63);
    BackgroundFadeIn scene(rig.context(), picture, palette);
    rig.begin();
    scene.run();
    EXPECT_EQ(rig.waits(), 3u);
}

TEST_F(BackgroundFadeInTest, EscAfterAPassThatChangedSomethingFadesOutForGood) {
    BackgroundFadeIn scene(rig.context(), picture, palette);
    rig.press_esc_at(10);
    rig.begin();
    try {
        scene.run();
        FAIL() << "returned";
    } catch (const pc::ProgramExit&) {
        EXPECT_EQ(rig.waits(), 10u + 64);
    }
}

// The drawing and the last pass are not followed by a look at the keyboard,
// and a released ESC (the break code in port 60h) is no ESC.
TEST_F(BackgroundFadeInTest, EscIsNotSeenBeforeTheFirstPassAfterTheLastOrOnceReleased) {
    for (auto [press, release] : {std::pair{1u, 3u}, std::pair{2u, 3u}, std::pair{66u, 0u}}) {
        SCOPED_TRACE(press);
        SceneRig fresh;
        BackgroundFadeIn scene(fresh.context(), picture, palette);
        fresh.press_esc_at(press, release);
        fresh.begin();
        scene.run();
        EXPECT_EQ(fresh.waits(), 66u);
        EXPECT_EQ(fresh.fade_out.fade_out_flag(), 0);
    }
}

// A fade-out started just before the scene (in the scroll scene's last hold
// frame) is not stepped here: the scene runs to its end as usual.
TEST_F(BackgroundFadeInTest, ARunningFadeOutIsNotSteppedHere) {
    BackgroundFadeIn scene(rig.context(), picture, palette);
    rig.fade_out.start_fade_out();
    rig.begin();
    scene.run();
    EXPECT_EQ(rig.waits(), 66u);
    EXPECT_EQ(rig.fade_out.steps_left(), 64);
    EXPECT_TRUE(std::ranges::equal(rig.machine.vga().dac(), scene.background_palette()));
}

// The DAC is loaded whole from entry 0: once white, then after every pass,
// the last (which changes nothing) included, before the scene returns.
TEST_F(BackgroundFadeInTest, LoadsTheWholeDacWhiteThenAfterEveryPass) {
    std::ranges::fill(palette, 60);
    BackgroundFadeIn scene(rig.context(), picture, palette);
    rig.begin();
    rig.machine.bus().start_recording();
    scene.run();
    rig.machine.bus().stop_recording();
    std::vector<std::vector<std::uint8_t>> loads;
    for (const pc::PortAccess& a : rig.machine.bus().recorded()) {
        if (!a.write) continue;
        if (a.port == 0x3C8) {
            ASSERT_EQ(a.value, 0);
            loads.emplace_back();
        } else if (a.port == 0x3C9) {
            ASSERT_FALSE(loads.empty());
            loads.back().push_back(static_cast<std::uint8_t>(a.value));
        }
    }
    ASSERT_EQ(loads.size(), 5u);
    for (std::size_t n = 0; n < loads.size(); ++n) {
        const std::uint8_t level = static_cast<std::uint8_t>(std::max<int>(60, 63 - static_cast<int>(n)));
        EXPECT_EQ(loads[n], std::vector<std::uint8_t>(768, level)) << n;
    }
}

}  // namespace
}  // namespace invite
