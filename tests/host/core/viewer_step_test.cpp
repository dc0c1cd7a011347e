// The viewer's step after a frame: what the input asks reaches the viewer,
// and a pause holds the run there, waiting through the frontend's wait and
// reading the input again after each, until a step, a seek, the end of the
// pause or a stop lets it go on.
#include "host/core/viewer_step.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "pc/exit.h"

namespace {

// Hands out one ViewerAsks a read, then nothing.
class ScriptedInput final : public host::ViewerInput {
public:
    std::deque<host::ViewerAsks> reads;
    int count = 0;
    void read(host::ViewerAsks& asks) override {
        ++count;
        if (reads.empty()) return;
        asks = reads.front();
        reads.pop_front();
    }
};

class Display final : public host::ViewerDisplay {
public:
    int updates = 0, pauses = 0;
    std::vector<std::uint64_t> links;
    void update() override { ++updates; }
    void paused_on() override { ++pauses; }
    void link(std::uint64_t frame, const std::vector<host::ScriptedKey>&) override { links.push_back(frame); }
};

host::ViewerAsks keys(std::vector<host::ViewerKey> k) {
    host::ViewerAsks a;
    a.keys = std::move(k);
    return a;
}

struct Rig {
    std::vector<std::uint64_t> seeks;
    host::Viewer viewer{[this](std::uint64_t f) { seeks.push_back(f); }};
    host::Timeline timeline{&viewer};
    ScriptedInput input;
    Display display;
    int waits = 0;
    int settles = 0;
    host::ViewerStep step{viewer, timeline, input, &display, [this] { ++waits; }, nullptr};
    Rig() {
        viewer.on_settle([this] { ++settles; });
        timeline.seen(500, {});
        timeline.show(500);
    }
};

TEST(ViewerStep, WithoutAPauseItReadsOnceAndGoesOn) {
    Rig rig;
    rig.input.reads = {keys({host::ViewerKey::faster})};
    rig.step.after_frame(500);
    EXPECT_EQ(rig.input.count, 1);
    EXPECT_EQ(rig.waits, 0);
    EXPECT_EQ(rig.viewer.speed(), 1);
    EXPECT_EQ(rig.display.updates, 1);
}

TEST(ViewerStep, APauseWaitsUntilWhatTheInputAsksLetsTheRunGoOn) {
    struct Case {
        const char* what;
        host::ViewerAsks release;
        bool still_paused;
    };
    host::ViewerAsks seek;
    seek.seek_to = 100;
    host::ViewerAsks let_run;
    let_run.let_run = true;
    const Case cases[] = {
        {"Space again", keys({host::ViewerKey::pause}), false},
        {"a step", keys({host::ViewerKey::step_forward}), true},
        {"a seek", seek, true},
        {"the window closed", let_run, false},
    };
    for (const Case& c : cases) {
        Rig rig;
        // Paused at this frame; the input has nothing for three looks, then the release.
        rig.input.reads = {keys({host::ViewerKey::pause}), {}, {}, {}, c.release};
        rig.step.after_frame(500);
        EXPECT_EQ(rig.waits, 4) << c.what;
        EXPECT_EQ(rig.input.count, 5) << c.what;
        EXPECT_EQ(rig.settles, 1) << c.what << ": the held frames go on screen once, first";
        EXPECT_EQ(rig.display.pauses, 1) << c.what;
        EXPECT_EQ(rig.display.updates, 5) << c.what;
        EXPECT_EQ(rig.viewer.paused(), c.still_paused) << c.what;
    }
}

TEST(ViewerStep, AStopEndsAPause) {
    Rig rig;
    int checks = 0;
    static int* counted;
    counted = &checks;
    host::ViewerStep stopping(
        rig.viewer, rig.timeline, rig.input, nullptr, [] {},
        [] {
            if (++*counted == 3) throw pc::HostStop{130};
        });
    rig.input.reads = {keys({host::ViewerKey::pause})};
    EXPECT_THROW(stopping.after_frame(500), pc::HostStop);
    EXPECT_EQ(checks, 3);
}

TEST(ViewerStep, ALinkIsToTheFrameShown) {
    Rig rig;
    host::ViewerAsks link;
    link.link_wanted = true;
    rig.input.reads = {link};
    rig.timeline.show(480);  // the frames after it are still held for their sound
    rig.step.after_frame(500);
    EXPECT_EQ(rig.display.links, (std::vector<std::uint64_t>{480}));
}

// Tab held: 8x (no sound) until let go, then the speed chosen before.
TEST(Viewer, FastForwardHeldIs8xUntilLetGo) {
    struct Case {
        std::vector<host::ViewerKey> before;
        int speed_after;
    };
    using K = host::ViewerKey;
    const Case cases[] = {{{}, 0}, {{K::slower}, -1}, {{K::faster, K::faster, K::faster}, 3}};
    for (const Case& c : cases) {
        host::Viewer viewer([](std::uint64_t) {});
        for (K k : c.before) viewer.press(k, 0);
        viewer.consume_schedule_change();
        viewer.press(K::fast_forward, 0);
        viewer.press(K::fast_forward, 0);  // the key's repeat
        EXPECT_EQ(viewer.speed(), host::Viewer::fastest);
        EXPECT_FALSE(viewer.audible());
        EXPECT_EQ(viewer.consume_schedule_change(), c.speed_after != host::Viewer::fastest);
        viewer.press(K::fast_forward_end, 0);
        EXPECT_EQ(viewer.speed(), c.speed_after);
        EXPECT_EQ(viewer.audible(), c.speed_after == 0);
    }
}

// --pause-on-blur: the lost focus pauses a playing run and the focus back
// lets it go on; a pause of the user's own stays through both.
TEST(Viewer, ALostFocusPausesUntilItComesBackButNotAPauseOfTheUsers) {
    host::Viewer viewer([](std::uint64_t) {});
    viewer.focus(false);
    EXPECT_TRUE(viewer.paused());
    viewer.focus(true);
    EXPECT_FALSE(viewer.paused());
    viewer.press(host::ViewerKey::pause, 0);
    viewer.focus(false);
    viewer.focus(true);
    EXPECT_TRUE(viewer.paused()) << "the user's pause ended with the focus";
    viewer.press(host::ViewerKey::pause, 0);
    viewer.focus(false);
    viewer.press(host::ViewerKey::step_forward, 0);  // stepped while away: the user's now
    viewer.focus(true);
    EXPECT_TRUE(viewer.paused());
}

}  // namespace
