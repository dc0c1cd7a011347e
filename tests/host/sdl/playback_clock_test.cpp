// Where the device is in the music: a device of 1000 frames a second that
// takes 100 frames at a time, and plays each take a buffer (0.1 s) later.
#include "host/sdl/playback_clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace host {
namespace {

using namespace std::chrono;
using time_point = PlaybackClock::time_point;

double ms_between(time_point a, time_point b) { return duration<double, std::milli>(b - a).count(); }

TEST(PlaybackClock, TellsWhenAMomentIsHeardFromTheAnchorsAndTheTakes) {
    PlaybackClock clock(1000, 0.1);
    const time_point t0 = time_point{} + hours(1);
    EXPECT_FALSE(clock.heard_at(0)) << "no take yet";
    clock.queued(0, 1'000'000, 1.0);      // frame 0 holds virtual 1 s
    clock.queued(100, 1'100'000, 0.995);  // a block later, resampled a little slower
    clock.taken(0, 100, t0);
    ASSERT_TRUE(clock.heard_at(1'000'000));
    EXPECT_NEAR(ms_between(t0, *clock.heard_at(1'000'000)), 100, 0.01);
    EXPECT_NEAR(ms_between(t0, *clock.heard_at(1'050'000)), 150, 0.01);
    EXPECT_NEAR(ms_between(t0, *clock.heard_at(1'200'000)), 200 + 99.5, 0.01) << "at the block's own ratio";
    EXPECT_FALSE(clock.heard_at(999'000)) << "before the anchors";

    // A take 4 ms late moves the smoothed clock a tenth of that; a take far off resets it.
    clock.taken(100, 100, t0 + milliseconds(104));
    EXPECT_NEAR(ms_between(t0, *clock.heard_at(1'100'000)), 200.4, 0.01);
    clock.taken(200, 100, t0 + seconds(5));
    EXPECT_NEAR(ms_between(t0, *clock.heard_at(1'200'000)), 5000 + 100 - 0.5, 0.01);  // virtual 1.2 s is frame 199.5

    clock.reset();
    EXPECT_FALSE(clock.heard_at(1'000'000)) << "flushed";
}

TEST(PlaybackClock, CountsEachPictureAgainstItsSound) {
    PlaybackClock clock(1000, 0.1);
    const time_point t0 = time_point{} + hours(1);
    clock.queued(0, 0, 1.0);
    clock.taken(0, 100, t0);
    // Frame 20 (virtual 20 ms) was taken at t0 and is heard at t0 + 120 ms.
    clock.picture_shown(20'000, t0 + milliseconds(120));   // with its sound
    clock.picture_shown(30'000, t0 + milliseconds(120));   // 10 ms before its sound
    clock.picture_shown(150'000, t0 + milliseconds(255));  // not taken yet: counted at its take
    EXPECT_EQ(clock.offsets_ms().size(), 2u);
    clock.taken(100, 100, t0 + milliseconds(100));  // holds frame 150, heard at t0 + 250 ms
    ASSERT_EQ(clock.offsets_ms().size(), 3u);
    EXPECT_NEAR(clock.offsets_ms()[0], 0, 1e-6);
    EXPECT_NEAR(clock.offsets_ms()[1], 10, 1e-6);
    EXPECT_NEAR(clock.offsets_ms()[2], -5, 1e-6);
}

}  // namespace
}  // namespace host
