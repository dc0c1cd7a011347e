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

}  // namespace
