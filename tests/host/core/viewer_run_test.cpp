// The viewer in a whole run, headless, with a frontend's viewer input and
// audio device of the test's own: what the device hears of a pause.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "replay_rig.h"

namespace {

// What the device was told, in order.
class HeardDevice final : public host::AudioDevice {
public:
    std::vector<std::string> told;
    std::vector<std::int16_t> heard;
    void samples(const pc::AudioFormat&, std::span<const std::int16_t> s, std::uint64_t) override {
        if (told.empty() || told.back() != "samples") told.push_back("samples");
        heard.insert(heard.end(), s.begin(), s.end());
    }
    void mute() override { told.push_back("mute"); }
    void resume() override { told.push_back("resume"); }
    std::optional<host::WallClock::time_point> heard_at(std::uint64_t) override { return std::nullopt; }
    void picture_shown(std::uint64_t, host::WallClock::time_point) override {}
};

class AskedInput final : public host::ViewerInput {
public:
    std::deque<host::ViewerAsks> asks;
    void read(host::ViewerAsks& out) override {
        if (asks.empty()) return;
        out = asks.front();
        asks.pop_front();
    }
};

host::ViewerAsks pressed(host::ViewerKey key) {
    host::ViewerAsks a;
    a.keys = {key};
    return a;
}

// A pause holds the run before more sound comes: the device must fade out
// (mute) before the pause waits, not run dry; after it, the sound plays on.
TEST(ViewerRun, APauseFadesTheDevicesSoundBeforeItWaits) {
    test_kit::ReplayRig rig;
    HeardDevice device;
    AskedInput input;
    std::vector<std::string> told_at_wait;
    rig.more_parts = [&](host::FrontendParts& parts) {
        parts.audio = &device;
        parts.viewer_input = &input;
        parts.wait = [&] {
            if (told_at_wait.empty()) {
                told_at_wait = device.told;
                input.asks.push_back(pressed(host::ViewerKey::pause));
            }
        };
    };
    rig.run("invite", {"--dir", DEMOS_SOURCE_DIR "/data", "/s2222"}, [&](host::Run&, std::uint64_t frame) {
        if (frame == 600) input.asks.push_back(pressed(host::ViewerKey::pause));
        if (frame == 700) throw pc::HostStop{0};
    });
    ASSERT_FALSE(told_at_wait.empty());
    EXPECT_EQ(told_at_wait.back(), "mute");
    const std::vector<std::string> after(device.told.begin() + static_cast<std::ptrdiff_t>(told_at_wait.size()),
                                         device.told.end());
    EXPECT_EQ(after, (std::vector<std::string>{"resume", "samples"}));
}

// --keep-open: at the end the run holds its last frame with the timeline
// usable; a seek back watches again the frames the run showed, the end comes
// again, and ESC then ends it with the program's exit status.
TEST(ViewerRun, KeptOpenTheEndSeeksBackAndEndsOnEsc) {
    const std::vector<std::string> args = {"--dir", DEMOS_SOURCE_DIR "/data", "--keys", "esc@200"};
    test_kit::ReplayRig straight;
    ASSERT_EQ(straight.run("advert", args), 0);
    const std::uint64_t last = straight.caught.frames.back().number;

    test_kit::ReplayRig kept;
    AskedInput input;
    int ends = 0;
    std::size_t lines_at_end = 0;
    std::vector<std::string> labels;
    const host::Timeline* timeline = nullptr;
    kept.more_parts = [&](host::FrontendParts& parts) {
        parts.viewer_input = &input;
        parts.wait = [&] {
            if (!input.asks.empty()) return;
            ++ends;
            labels.push_back(timeline ? timeline->label() : "");
            host::ViewerAsks asks;
            if (ends == 1) {
                lines_at_end = kept.caught.frames.size();
                asks.seek_to = 100;
            } else {
                asks.let_run = true;  // ESC
            }
            input.asks.push_back(asks);
        };
    };
    std::vector<std::string> with_keep_open = args;
    with_keep_open.push_back("--keep-open");
    EXPECT_EQ(kept.run("advert", with_keep_open, [&](host::Run& run, std::uint64_t) { timeline = &run.timeline(); }),
              0);
    EXPECT_EQ(ends, 2);
    ASSERT_GT(kept.caught.frames.size(), lines_at_end);
    EXPECT_EQ(kept.caught.frames.back().number, last);
    const std::vector<test_kit::CaughtFrame> again(
        kept.caught.frames.begin() + static_cast<std::ptrdiff_t>(lines_at_end), kept.caught.frames.end());
    const std::vector<test_kit::CaughtFrame> expected(straight.caught.frames.begin() + 100,
                                                      straight.caught.frames.end());
    EXPECT_EQ(again, expected);
    for (const std::string& label : labels) EXPECT_NE(label.find("  end"), std::string::npos) << label;
}

// The volume keys: the device hears the music softer (50%: an eighth of
// the amplitude, after a glide over one block), muted silence; the run's own
// sound outputs (the WAV, recordings) the music as the program made it.
TEST(ViewerRun, TheVolumeIsTheDevicesAloneAndTheRunsSoundIsUnchanged) {
    const std::vector<std::string> args = {"--dir", DEMOS_SOURCE_DIR "/data", "/s2222"};
    const std::uint64_t softer_at = 500, muted_at = 800, end_at = 1000;
    test_kit::ReplayRig rig;
    HeardDevice device;
    AskedInput input;
    rig.more_parts = [&](host::FrontendParts& parts) {
        parts.audio = &device;
        parts.viewer_input = &input;
    };
    std::size_t caught_at_softer = 0, heard_at_softer = 0, caught_at_mute = 0, heard_at_mute = 0;
    rig.run("invite", args, [&](host::Run&, std::uint64_t frame) {
        if (frame == softer_at) {
            host::ViewerAsks asks;
            asks.keys.assign(10, host::ViewerKey::volume_down);  // 100% to 50%
            input.asks.push_back(asks);
            caught_at_softer = rig.caught.sound.size();
            heard_at_softer = device.heard.size();
        }
        if (frame == muted_at) {
            input.asks.push_back(pressed(host::ViewerKey::mute));
            caught_at_mute = rig.caught.sound.size();
            heard_at_mute = device.heard.size();
        }
        if (frame == end_at) throw pc::HostStop{0};
    });
    test_kit::ReplayRig straight;
    straight.run("invite", args, [&](host::Run&, std::uint64_t frame) {
        if (frame == end_at) throw pc::HostStop{0};
    });
    EXPECT_EQ(rig.caught.sound, straight.caught.sound) << "the volume reached the run's own sound";

    std::vector<std::int16_t> made;
    for (const auto& block : rig.caught.sound) made.insert(made.end(), block.samples.begin(), block.samples.end());
    ASSERT_EQ(device.heard.size(), made.size());
    ASSERT_LT(heard_at_softer, heard_at_mute);
    // Before: as made. From the second block after the keys: an eighth (the
    // first block may come before the keys are read; the next glides).
    const std::size_t glide =
        2 * rig.caught.sound[caught_at_softer].samples.size() + rig.caught.sound[caught_at_softer + 1].samples.size();
    int loud = 0;
    for (std::size_t i = 0; i < heard_at_softer; ++i) EXPECT_EQ(device.heard[i], made[i]) << i;
    for (std::size_t i = heard_at_softer + glide; i < heard_at_mute; ++i) {
        EXPECT_EQ(device.heard[i], static_cast<std::int16_t>(std::lround(made[i] / 8.0))) << i;
        loud += std::abs(made[i]) > 2000;
    }
    EXPECT_GT(loud, 1000) << "the music was silent there: nothing was shown";
    const std::size_t mute_glide =
        2 * rig.caught.sound[caught_at_mute].samples.size() + rig.caught.sound[caught_at_mute + 1].samples.size();
    for (std::size_t i = heard_at_mute + mute_glide; i < device.heard.size(); ++i) EXPECT_EQ(device.heard[i], 0) << i;
}

}  // namespace
