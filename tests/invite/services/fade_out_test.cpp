/*
 * Steps the fade-out by hand on a simulated machine and checks the palette, the master volume and
 * the number of steps. Starting the fade reads the whole DAC; a step then writes it back one level
 * darker and sets the volume, and the 64th step also calls the shutdown callback. That callback
 * throws here, which is how step() tells the last step from the others.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "invite/extender/extender.h"
#include "invite/services/fade_out.h"
#include "invite/music/sound_system.h"
#include "pc/machine.h"
#include "register_writers.h"

namespace {

using invite::FadeOut;

struct ShutdownCalled {};

struct FadeFixture : ::testing::Test {
    pc::Machine m;
    invite::Extender ext{m, ""};
    invite::SoundSystem sound{ext};
    int shutdowns = 0;
    // Counts before throwing, so the count is right even though control never returns to the
    // fade-out code.
    FadeOut fade{m, sound, [this] {
                     ++shutdowns;
                     throw ShutdownCalled{};
                 }};

    void load_dac(const std::array<std::uint8_t, 768>& rgb) { test_kit::set_dac_entries(m, 0, rgb); }
    // Runs one step; true when it ran the shutdown sequence.
    bool step() {
        try {
            fade.fade_out_step();
            return false;
        } catch (const ShutdownCalled&) {
            return true;
        }
    }
};

TEST_F(FadeFixture, MasterVolumeTakesSixtyFourValuesAndTheLastStepShutsDown) {
    fade.start_fade_out();
    EXPECT_EQ(fade.fade_out_flag(), 1);
    std::vector<int> volumes;
    for (int i = 0; i < 63; ++i) {
        ASSERT_FALSE(step()) << "step " << i + 1;
        volumes.push_back(sound.master_volume);
    }
    EXPECT_TRUE(step());
    volumes.push_back(sound.master_volume);
    EXPECT_EQ(shutdowns, 1);
    // After step s the volume is (65 - s) / 4 rounded down: 16 at step 1, 15 at steps 2 to 5, 1 at
    // steps 58 to 61 and 0 at steps 62 to 64.
    std::vector<int> expected = {16};
    for (int v = 15; v >= 1; --v) expected.insert(expected.end(), 4, v);
    expected.insert(expected.end(), 3, 0);
    EXPECT_EQ(volumes, expected);
    EXPECT_EQ(fade.steps_left(), 0);
}

TEST_F(FadeFixture, EveryComponentDropsByOneAStepAndZeroStaysZero) {
    std::array<std::uint8_t, 768> rgb{};
    // Covers all the six-bit levels from 0 to 63, so some components reach zero at once and others
    // only at step 63.
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i % 64);
    load_dac(rgb);
    fade.start_fade_out();
    for (int s = 1; s <= 63; ++s) {
        ASSERT_FALSE(step());
        for (std::size_t i = 0; i < rgb.size(); ++i)
            ASSERT_EQ(m.vga().dac()[i], rgb[i] > s ? rgb[i] - s : 0) << "step " << s << " component " << i;
    }
    // Black after 63 steps; the 64th writes black again and shuts down.
    EXPECT_TRUE(step());
    for (const std::uint8_t v : m.vga().dac()) EXPECT_EQ(v, 0);
}

TEST_F(FadeFixture, AHeldEscDoesNotRestartTheFade) {
    std::array<std::uint8_t, 768> rgb;
    rgb.fill(63);
    load_dac(rgb);
    // A scene that polls port 60h starts the fade on every pass while ESC is held.
    int steps = 0;
    bool ended = false;
    while (!ended) {
        // Restarts before the first 20 steps only. A restart captures the palette as already
        // darkened and leaves the step count alone, so after 20 steps the level is 43 and the
        // total stays 64.
        if (steps < 20) fade.start_fade_out();
        ended = step();
        ++steps;
        if (!ended) {
            EXPECT_EQ(m.vga().dac()[0], 63 - steps);
        }
    }
    EXPECT_EQ(steps, 64);
}

TEST_F(FadeFixture, EachStartCapturesTheWholeDacAndEachStepWritesItBackFromEntryZero) {
    const auto expect_dac_transfer = [&](std::uint16_t index_port, std::uint16_t data_port, bool data_write) {
        const std::vector<pc::PortAccess>& log = m.bus().recorded();
        // One index write and 256 * 3 = 768 data accesses. The DAC moves to the next entry by
        // itself, so the index is written once.
        ASSERT_EQ(log.size(), 769u);
        EXPECT_EQ(log[0].port, index_port);
        EXPECT_TRUE(log[0].write);
        EXPECT_EQ(log[0].value, 0x00);
        for (std::size_t i = 1; i < log.size(); ++i) {
            ASSERT_EQ(log[i].port, data_port) << "access " << i;
            ASSERT_EQ(log[i].write, data_write) << "access " << i;
            ASSERT_EQ(log[i].width, 8) << "access " << i;
        }
    };
    // The second pass starts in the middle of a running fade and must still read all the entries
    // again.
    for (int pass = 0; pass < 2; ++pass) {
        m.bus().start_recording();
        fade.start_fade_out();
        m.bus().stop_recording();
        expect_dac_transfer(0x3C7, 0x3C9, false);
        m.bus().start_recording();
        ASSERT_FALSE(step());
        m.bus().stop_recording();
        expect_dac_transfer(0x3C8, 0x3C9, true);
    }
    // A palette loaded between two starts is what the next step darkens.
    std::array<std::uint8_t, 768> rgb;
    rgb.fill(40);
    load_dac(rgb);
    fade.start_fade_out();
    ASSERT_FALSE(step());
    // Two steps have already run, yet 40 becomes 39 and not 37: a step takes one level off the
    // captured palette, whatever the step number.
    for (const std::uint8_t v : m.vga().dac()) ASSERT_EQ(v, 39);
}

TEST_F(FadeFixture, ABlackPaletteStillTakesTheFullSixtyFourSteps) {
    fade.start_fade_out();
    // Starts at 1 because the step that ends the loop does not reach the increment.
    int steps = 1;
    while (!step()) ++steps;
    EXPECT_EQ(steps, 64);
}

}  // namespace
