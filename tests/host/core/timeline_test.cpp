// The timeline's maths: the label, where frames and scenes fall on a bar of
// a given width, the frame under an x, and the scenes as a replay sees them again.
#include <gtest/gtest.h>

#include "host/core/timeline.h"

namespace {

using host::Timeline;
using host::TimelineChapter;
using host::Viewer;
using host::ViewerKey;

TEST(Timeline, TimeAndSpeedText) {
    const struct {
        std::uint64_t frame;
        const char* text;
    } times[] = {
        {0, "0:00.0"},       {1, "0:00.0"},  // 14 ms
        {4, "0:00.1"},       {70, "0:01.0"},        {350, "0:05.0"},       {4205, "1:00.0"},
        {4206, "1:00.0"},    {8411, "2:00.0"},      {5852, "1:23.5"},      {42052, "10:00.0"},
        {252307, "59:59.9"}, {252312, "1:00:00.0"}, {260963, "1:02:03.5"},
    };
    for (const auto& t : times) EXPECT_EQ(Timeline::time_text(t.frame), t.text) << t.frame;
    const char* speeds[] = {"1/8x", "1/4x", "1/2x", "1x", "2x", "4x", "8x"};
    for (int s = -3; s <= 3; ++s) EXPECT_EQ(Timeline::speed_text(s), speeds[s + 3]);
}

TEST(Timeline, ReachesToTheWholeMinuteAfterTheFurthestFrame) {
    EXPECT_EQ(Timeline::frame_of_minute(1), 4206u);  // 60 s is 4205.2 frames
    const struct {
        std::uint64_t furthest, extent;
    } cases[] = {
        {0, 4206}, {4205, 4206}, {4206, 8411}, {8410, 8411}, {8411, 12616}, {21026, 25232},
    };
    for (const auto& c : cases) {
        Timeline t;
        t.seen(c.furthest, "");
        EXPECT_EQ(t.extent(), c.extent) << c.furthest;
    }
    // A seek back does not shorten it.
    Timeline t;
    t.seen(9000, "");
    t.seen(10, "");
    EXPECT_EQ(t.furthest(), 9000u);
    EXPECT_EQ(t.extent(), 12616u);
}

TEST(Timeline, LabelSaysTimeFrameSpeedPauseAndScene) {
    Viewer viewer([](std::uint64_t) {});
    Timeline t(&viewer);
    t.seen(0, "menu");
    t.seen(100, "logo");
    t.seen(5852, "page 3");
    t.show(5852);
    EXPECT_EQ(t.label(), "1:23.5  frame 5852  1x  page 3");
    viewer.press(ViewerKey::slower, 5852);
    viewer.press(ViewerKey::pause, 5852);
    EXPECT_EQ(t.label(), "1:23.5  frame 5852  1/2x  paused  page 3");
    viewer.press(ViewerKey::normal_speed, 5852);
    viewer.press(ViewerKey::faster, 5852);
    viewer.press(ViewerKey::faster, 5852);
    viewer.press(ViewerKey::pause, 5852);
    t.show(99);
    EXPECT_EQ(t.label(), "0:01.4  frame 99  4x  menu");
    t.seen(200, "");  // no scene named
    t.show(300);
    EXPECT_EQ(t.label(), "0:04.3  frame 300  4x");
    EXPECT_EQ(Timeline().label(), "0:00.0  frame 0  1x");
}

TEST(Timeline, FramesAndScenesOnABarOfAWidth) {
    Timeline t;
    t.seen(0, "menu");
    t.seen(2103, "logo");
    t.seen(4000, "logo");
    t.show(2103);
    // The bar reaches to frame 4206 (one minute): its last pixel.
    const struct {
        const char* shows;
        std::uint64_t frame;
        int width, x;
    } cases[] = {
        {"the start is the first pixel", 0, 640, 0},
        {"half way is half way", 2103, 641, 320},
        {"the bar's end is its last pixel", 4206, 640, 639},
        {"past the end stays on the bar", 9000, 640, 639},
        {"a frame between pixels falls to the one before", 2102, 641, 319},
        {"a bar of one pixel", 2103, 1, 0},
        {"no bar at all", 2103, 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(t.x_of(c.frame, c.width), c.x) << c.shows;
    EXPECT_EQ(t.shown_x(641), 320);
    EXPECT_EQ(t.chapter_xs(641), (std::vector<int>{0, 320}));
}

TEST(Timeline, FrameUnderAnX) {
    Timeline t;
    t.seen(3000, "");
    // Extent 4206 on a bar of 640: 6.58 frames a pixel.
    const struct {
        const char* shows;
        int x, width;
        std::uint64_t frame;
    } cases[] = {
        {"the first pixel is the start", 0, 640, 0},
        {"a pixel: the first frame drawn there", 1, 640, 7},
        {"the middle", 320, 641, 2103},
        {"left of the bar: the start", -20, 640, 0},
        {"beyond the run so far: the furthest frame", 600, 640, 3000},
        {"right of the bar: the furthest frame", 5000, 640, 3000},
        {"a bar of one pixel", 0, 1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(t.frame_at(c.x, c.width), c.frame) << c.shows;
    // Each x short of the furthest frame's gives back a frame drawn at that x.
    for (const int width : {200, 641, 1279, 2560})
        for (int x = 0; x <= t.x_of(3000, width); ++x) ASSERT_EQ(t.x_of(t.frame_at(x, width), width), x) << width;
}

TEST(Timeline, ScenesAsTheyAreSeenAndSeenAgain) {
    Timeline t;
    const char* names[] = {"", "", "menu", "menu", "logo", "logo", "logo", "", "page 1"};
    for (std::uint64_t f = 0; f < std::size(names); ++f) t.seen(f, names[f]);
    const std::vector<TimelineChapter> first = {{2, "menu"}, {4, "logo"}, {8, "page 1"}};
    EXPECT_EQ(t.chapters(), first);
    EXPECT_EQ(t.chapter_at(1), "");
    EXPECT_EQ(t.chapter_at(5), "logo");
    EXPECT_EQ(t.chapter_at(7), "");
    EXPECT_EQ(t.chapter_at(100), "page 1");

    // The same frames replayed after a seek back: nothing new.
    for (std::uint64_t f = 0; f < std::size(names); ++f) t.seen(f, names[f]);
    EXPECT_EQ(t.chapters(), first);

    // A replay with another answer at the menu: the logo starts later, and
    // the blank before page 1 goes.
    const char* again[] = {"", "", "menu", "menu", "menu", "menu", "logo", "logo", "page 1"};
    for (std::uint64_t f = 0; f < std::size(again); ++f) t.seen(f, again[f]);
    EXPECT_EQ(t.chapters(), (std::vector<TimelineChapter>{{2, "menu"}, {6, "logo"}, {8, "page 1"}}));
    EXPECT_EQ(t.chapter_at(7), "logo");
}

// A new key after a seek back: what the run had made from the next frame on
// is forgotten (the furthest frame, the scenes that start there, the bar's
// reach), the scene in force stays, and whoever follows hears of it.
TEST(Timeline, ForgetsTheFutureAfterANewKey) {
    Timeline t;
    const char* names[] = {"menu", "menu", "logo", "logo", "page 1", "page 1", "page 2"};
    for (std::uint64_t f = 0; f < std::size(names); ++f) t.seen(f * 1000, names[f]);
    t.seen(9000, "page 2");
    std::vector<std::uint64_t> told;
    t.on_forget([&](std::uint64_t frame) { told.push_back(frame); });
    t.seen(2500, "logo");  // a seek back to here: nothing forgotten
    EXPECT_EQ(t.furthest(), 9000u);
    EXPECT_EQ(t.chapters().size(), 4u);

    t.forget_from(2501);
    EXPECT_EQ(told, (std::vector<std::uint64_t>{2501}));
    EXPECT_EQ(t.furthest(), 2500u);
    EXPECT_EQ(t.chapters(), (std::vector<TimelineChapter>{{0, "menu"}, {2000, "logo"}}));
    EXPECT_EQ(t.chapter_at(8000), "logo");
    EXPECT_EQ(t.extent(), Timeline::frame_of_minute(1));
    EXPECT_EQ(t.frame_at(1000, 1001), 2500u) << "no further than the run has been";
    EXPECT_EQ(t.next_scene(2500), std::nullopt);

    // The run goes on anew: its own scenes come.
    t.seen(2501, "logo");
    t.seen(3200, "page 1");
    EXPECT_EQ(t.chapters().back(), (TimelineChapter{3200, "page 1"}));
    EXPECT_EQ(t.furthest(), 3200u);
}

}  // namespace
