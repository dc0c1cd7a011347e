// The viewer in a whole run, headless, with a frontend's viewer input and
// audio device of the test's own: what the device hears of a pause.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "replay_rig.h"

namespace {

// What the device was told, in order.
class HeardDevice final : public host::AudioDevice {
public:
    std::vector<std::string> told;
    void samples(const pc::AudioFormat&, std::span<const std::int16_t>, std::uint64_t) override {
        if (told.empty() || told.back() != "samples") told.push_back("samples");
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
    const std::vector<test_kit::CaughtFrame> expected(straight.caught.frames.begin() + 100, straight.caught.frames.end());
    EXPECT_EQ(again, expected);
    for (const std::string& label : labels) EXPECT_NE(label.find("  end"), std::string::npos) << label;
}

}  // namespace
