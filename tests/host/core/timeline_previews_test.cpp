// The timeline's small pictures: one at the first frame of each second,
// each the block means of its frame, the nearest in time for a frame, the
// bound kept for a run of any length, and what the pointer's place shows.
#include <gtest/gtest.h>

#include "host/core/timeline_previews.h"

namespace {

using host::Timeline;
using host::TimelinePreviews;

// A picture whose pixel (x, y) is (x, y, n).
pc::Picture ramp(int width, int height, std::uint8_t n) {
    pc::Picture p{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.rgb.insert(p.rgb.end(), {std::uint8_t(x), std::uint8_t(y), n});
    return p;
}

TEST(TimelinePreviews, TakesTheFirstFrameOfEachSecond) {
    // 70.086 frames a second: second 1 starts at frame 71 (70 is at 0.9988 s).
    EXPECT_EQ(TimelinePreviews::frame_of_second(1), 71u);
    EXPECT_EQ(TimelinePreviews::frame_of_second(60), Timeline::frame_of_minute(1));
    TimelinePreviews previews;
    std::vector<std::uint64_t> wanted;
    for (std::uint64_t f = 0; f < 70 * 5; ++f)
        if (previews.wants(f)) wanted.push_back(f);
    EXPECT_EQ(wanted, (std::vector<std::uint64_t>{0, 71, 141, 211, 281}));
    previews.take(5, ramp(320, 200, 1));  // not wanted: not kept
    EXPECT_EQ(previews.size(), 0u);
    EXPECT_EQ(previews.nearest(5), nullptr);
}

TEST(TimelinePreviews, ReducesByTheMeanOfEachBlock) {
    for (const auto& [w, h] : {std::pair{320, 200}, std::pair{640, 400}}) {
        const pc::Picture small = TimelinePreviews::reduce(ramp(w, h, 9));
        ASSERT_EQ(small.width, 80);
        ASSERT_EQ(small.height, 50);
        ASSERT_EQ(small.rgb.size(), TimelinePreviews::picture_bytes);
        const int bx = w / 80, by = h / 50;
        // The block at (3, 2): x from 3 bx, y from 2 by; the mean rounds half up.
        const std::uint8_t* p = &small.rgb[(2 * 80 + 3) * 3];
        EXPECT_EQ(p[0], (3 * bx + 3 * bx + bx - 1 + 1) / 2) << w;
        EXPECT_EQ(p[1], (2 * by + 2 * by + by - 1 + 1) / 2) << w;
        EXPECT_EQ(p[2], 9);
    }
    // Nothing to reduce: black, at the preview's size.
    const pc::Picture none = TimelinePreviews::reduce(pc::Picture{});
    EXPECT_EQ(none.rgb, std::vector<std::uint8_t>(TimelinePreviews::picture_bytes, 0));
}

TEST(TimelinePreviews, GivesTheNearestInTimeAndTakesAReplayAnew) {
    TimelinePreviews previews;
    for (std::uint64_t s = 0; s < 3; ++s)
        previews.take(TimelinePreviews::frame_of_second(s), ramp(320, 200, std::uint8_t(s)));
    ASSERT_EQ(previews.size(), 3u);
    EXPECT_TRUE(previews.has(71));
    EXPECT_FALSE(previews.has(72));
    EXPECT_FALSE(previews.has(211));
    EXPECT_EQ(previews.nearest(0)->frame, 0u);
    EXPECT_EQ(previews.nearest(35)->frame, 0u);  // a tie goes to the earlier
    EXPECT_EQ(previews.nearest(36)->frame, 71u);
    EXPECT_EQ(previews.nearest(500)->frame, 141u);
    // Seen again (a seek's replay, with another past): the new picture.
    previews.take(71, ramp(320, 200, 200));
    EXPECT_EQ(previews.size(), 3u);
    EXPECT_EQ(previews.nearest(71)->picture.rgb[2], 200);

    // The run went otherwise from frame 71 on (a new key): those pictures go,
    // and a seek's replay takes them anew.
    previews.forget_from(71);
    EXPECT_EQ(previews.size(), 1u);
    EXPECT_FALSE(previews.has(71));
    EXPECT_FALSE(previews.has(141));
    EXPECT_EQ(previews.nearest(500)->frame, 0u);
}

TEST(TimelinePreviews, KeepsAtMostAnHourOfPicturesForAnyLength) {
    TimelinePreviews previews;
    const pc::Picture frame = ramp(80, 50, 0);
    // Two and a half hours, a picture at each second's first frame.
    const std::uint64_t seconds = 9000;
    for (std::uint64_t s = 0; s < seconds; ++s) {
        const std::uint64_t f = TimelinePreviews::frame_of_second(s);
        if (previews.wants(f)) previews.take(f, frame);
        ASSERT_LE(previews.size(), TimelinePreviews::capacity) << s;
        if (s == 3599) {
            EXPECT_EQ(previews.step_seconds(), 1u) << "an hour at one a second";
        }
    }
    EXPECT_EQ(previews.step_seconds(), 4u);
    EXPECT_EQ(previews.size(), seconds / 4);
    EXPECT_EQ(TimelinePreviews::capacity * TimelinePreviews::picture_bytes, 43'200'000u);
    // Spread over the whole run, each at a multiple of the step.
    EXPECT_EQ(previews.nearest(0)->frame, 0u);
    EXPECT_EQ(previews.nearest(TimelinePreviews::frame_of_second(8998))->frame,
              TimelinePreviews::frame_of_second(8996));
    EXPECT_FALSE(previews.wants(TimelinePreviews::frame_of_second(9001)));
    EXPECT_TRUE(previews.wants(TimelinePreviews::frame_of_second(9004)));
}

TEST(TimelinePreviews, ThePointerShowsThePictureNearItOrSaysTheRunHasNotBeenThere) {
    Timeline timeline;
    TimelinePreviews previews;
    for (std::uint64_t f = 0; f <= 700; ++f) {
        timeline.seen(f, "");
        previews.take(f, ramp(320, 200, std::uint8_t(f / 71)));
    }
    // A bar of 4206 units: one a frame up to the minute's first frame.
    const int width = 4207;
    const auto at = host::preview_at(timeline, previews, 100, width);
    EXPECT_TRUE(at.reached);
    EXPECT_EQ(at.frame, 100u);
    EXPECT_EQ(at.time, "0:01.4");
    ASSERT_NE(at.picture, nullptr);
    EXPECT_EQ(at.picture->frame, 71u);
    EXPECT_EQ(host::preview_at(timeline, previews, 700, width).picture->frame, 631u);  // 701 is not yet made
    // Past the furthest frame: the pointer's time, no picture.
    const auto past = host::preview_at(timeline, previews, 2000, width);
    EXPECT_FALSE(past.reached);
    EXPECT_EQ(past.frame, 2000u);
    EXPECT_EQ(past.picture, nullptr);
    EXPECT_EQ(past.time, Timeline::time_text(2000));
}

}  // namespace
