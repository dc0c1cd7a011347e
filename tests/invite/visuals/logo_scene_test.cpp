#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "invite/visuals/scenes.h"
#include "scene_rig.h"

namespace invite {
namespace {

using test_kit::SceneRig;
using test_kit::ShownFrame;

constexpr int image_bytes = LogoScene::image_bytes;

// First logo every 7th pixel, second every 5th: both at every 35th.
std::vector<std::uint8_t> logo_images() {
    std::vector<std::uint8_t> images(2 * image_bytes, 0);
    for (int i = 0; i < image_bytes; ++i) {
        if (i % 7 == 0) images[i] = 1;
        if (i % 5 == 0) images[image_bytes + i] = 254;
    }
    return images;
}

struct Greys {
    int entry_1, entry_254, entry_255;
    bool operator==(const Greys&) const = default;
};

Greys greys_of(const std::array<std::uint8_t, 768>& dac) {
    for (int e : {1, 254, 255}) EXPECT_TRUE(dac[3 * e] == dac[3 * e + 1] && dac[3 * e] == dac[3 * e + 2]) << e;
    return {dac[3], dac[3 * 254], dac[3 * 255]};
}

// What the DAC shows while wait number k runs.
Greys expected_greys(int k) {
    if (k <= 2) return {0, 0, 0};
    if (k <= 65) return {k - 2, 0, k - 2};       // first logo fades in
    if (k <= 90) return {63, 0, 63};             // and holds
    if (k <= 153) return {154 - k, k - 90, 63};  // cross-fade
    return {1, 63, 63};                          // and hold
}

struct LogoSceneTest : ::testing::Test {
    SceneRig rig;
    std::vector<std::uint8_t> images = logo_images();

    std::uint8_t logo_pixel(int x, int y) const { return rig.plane_byte(x % 4, 0x6722 + 80 * y + x / 4); }
};

TEST_F(LogoSceneTest, FadesInCrossFadesAndRedrawsIn203Frames) {
    LogoScene scene(rig.context(), images);
    std::map<int, Greys> greys;
    std::vector<std::uint8_t> first_drawing;
    rig.each_frame = [&](const ShownFrame& frame, const pc::Vga&) {
        const int k = static_cast<int>(frame.frame_counter - rig.start_counter + 1);
        greys[k] = greys_of(frame.dac);
        if (k == 2)
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 300; ++x) first_drawing.push_back(logo_pixel(x, y));
    };
    rig.begin();
    scene.run();
    EXPECT_EQ(rig.waits(), 203u);
    EXPECT_EQ(scene.logo_phase(), 2);
    for (int k = 1; k <= 203; ++k) {
        const Greys want = expected_greys(k), got = greys[k];
        ASSERT_EQ(got, want) << "wait " << k << ": " << got.entry_1 << " " << got.entry_254 << " " << got.entry_255;
    }
    // The combined logo, then the second logo alone as 255 on a field of 1.
    ASSERT_EQ(first_drawing.size(), 6000u);
    for (int i = 0; i < image_bytes; ++i) {
        ASSERT_EQ(first_drawing[i], images[i] + images[image_bytes + i]) << i;
        ASSERT_EQ(scene.combined_logo()[i], images[i] + images[image_bytes + i]);
        ASSERT_EQ(logo_pixel(i % 300, i / 300), i % 5 == 0 ? 255 : 1) << i;
    }
    EXPECT_EQ(rig.machine.vga().start_address(), 0x4B00);
    EXPECT_EQ(rig.display.frames.back().info.start, 0x4B00);
}

// ESC seen at any poll starts the fade-out, which the scene steps until
// the program ends 64 frames later; ESC at the last wait comes too late.
class LogoSceneEsc : public LogoSceneTest, public ::testing::WithParamInterface<int> {};

TEST_P(LogoSceneEsc, StartsTheFadeOutAndNeverReturns) {
    const std::uint32_t wait = static_cast<std::uint32_t>(GetParam());
    LogoScene scene(rig.context(), images);
    rig.press_esc_at(wait);
    rig.begin();
    try {
        scene.run();
        FAIL() << "returned after ESC at wait " << wait;
    } catch (const pc::ProgramExit&) {
        EXPECT_EQ(rig.waits(), wait + 64);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPhase, LogoSceneEsc,
                         ::testing::Values(2,      // the first step
                                           40,     // fading in
                                           66,     // the first hold
                                           89,     // its last frame
                                           90,     // the first cross-fade step
                                           120,    // cross-fading
                                           160,    // the second hold
                                           202));  // the test after the redraw

TEST_F(LogoSceneTest, EscAtTheLastWaitIsNotSeen) {
    LogoScene scene(rig.context(), images);
    rig.press_esc_at(203);
    rig.begin();
    scene.run();
    EXPECT_EQ(rig.waits(), 203u);
    EXPECT_EQ(rig.fade_out.fade_out_flag(), 0);
}

}  // namespace
}  // namespace invite

namespace invite {
namespace {

// Every DAC write of the scene, in order: the black set-up, then one entry at
// a time as index and three components, never a run across entries.
TEST(LogoSceneDac, WritesEntriesOneAtATimeInTheirOrder) {
    test_kit::SceneRig rig;
    const std::vector<std::uint8_t> images(2 * LogoScene::image_bytes, 0);
    LogoScene scene(rig.context(), images);
    rig.begin();
    rig.machine.bus().start_recording();
    scene.run();
    rig.machine.bus().stop_recording();

    std::vector<std::pair<std::uint16_t, std::uint8_t>> told;
    for (const pc::PortAccess& a : rig.machine.bus().recorded())
        if (a.port >= 0x3C7 && a.port <= 0x3C9) {
            ASSERT_TRUE(a.write && a.width == 8) << std::hex << a.port;
            told.emplace_back(a.port, static_cast<std::uint8_t>(a.value));
        }
    std::vector<std::pair<std::uint16_t, std::uint8_t>> want{{0x3C8, 0}};
    want.insert(want.end(), 768, {0x3C9, 0});
    const auto grey = [&](std::uint8_t entry, int level) {
        want.emplace_back(0x3C8, entry);
        want.insert(want.end(), 3, {0x3C9, static_cast<std::uint8_t>(level)});
    };
    for (int level = 1; level <= 63; ++level) grey(1, level), grey(255, level);
    for (int k = 1; k <= 63; ++k) grey(1, 64 - k), grey(254, k);
    grey(255, 63);
    EXPECT_EQ(told, want);
}

}  // namespace
}  // namespace invite
