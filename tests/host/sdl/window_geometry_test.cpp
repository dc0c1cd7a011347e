// Where the picture goes in the window, and how the host keeps time; both
// without a display.
#include <gtest/gtest.h>

#include "host/core/pacing.h"
#include "host/outputs/overlay_drawing.h"
#include "host/sdl/timeline_bar.h"
#include "host/sdl/window.h"

namespace {

TEST(PictureRect, FourThreeBySquarePixelsAndWholeFactors) {
    struct Row {
        int ww, wh, pw, ph;
        bool square, integer;
        host::Rect rect;
        const char* shows;
    };
    // Rows without square pixels or whole factors ignore the frame's shape: on 1920x1080 the width
    // is 1080 * 4 / 3 = 1440, and (1920 - 1440) / 2 = 240 is left on each side. Whole factors may
    // differ by axis, as 320 * 4 by 200 * 5. An odd remainder rounds down: (100 - 75) / 2 gives
    // 12.
    const Row rows[] = {
        {960, 720, 320, 200, false, false, {0, 0, 960, 720}, "4:3 fills a 4:3 window"},
        {1920, 1080, 320, 200, false, false, {240, 0, 1440, 1080}, "pillarbox on 16:9"},
        {1920, 1080, 640, 400, false, false, {240, 0, 1440, 1080}, "text frames at 4:3 too"},
        {1920, 1080, 320, 200, true, false, {96, 0, 1728, 1080}, "square pixels: 16:10"},
        {1000, 1000, 320, 200, false, false, {0, 125, 1000, 750}, "letterbox on a tall window"},
        {1920,
         1080,
         320,
         200,
         false,
         true,
         {320, 40, 1280, 1000},
         "whole factors 4 by 5, the nearest to 4:3 that fits"},
        {1920, 1200, 320, 200, false, true, {160, 0, 1600, 1200}, "whole factors 5 by 6: exactly 4:3"},
        {1000, 700, 320, 200, true, true, {20, 50, 960, 600}, "square and whole: 3x"},
        {100, 100, 320, 200, false, true, {0, 12, 100, 75}, "too small for 1x: fit"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(host::picture_rect(r.ww, r.wh, r.pw, r.ph, r.square, r.integer), r.rect) << r.shows;
}

TEST(WindowSize, TheScaleAskedForOrTheLargestOfItsShapeThatFits) {
    struct Row {
        int scale;
        bool square;
        int uw, uh;
        int w, h;
        const char* shows;
    };
    // With no scale, three quarters of 1080 is 810, so 3x (720 high) fits and 4x (960) does not.
    // Too large a scale falls back to the limiting side, whole multiple or not: 1040 * 4 / 3
    // rounds down to 1386.
    const Row rows[] = {
        {3, false, 1280, 1024, 960, 720, "--scale 3 fits as it is"},
        {0, false, 1920, 1080, 960, 720, "no scale: three quarters of the desktop, by whole multiples"},
        {16, false, 1280, 1024, 1280, 960, "--scale 16 on 1280x1024: the full width at 4:3"},
        {16, false, 1920, 1040, 1386, 1040, "on a wide screen with a panel: the full height at 4:3"},
        {16, true, 1280, 1024, 1280, 800, "square pixels keep 16:10"},
        {2, false, 200, 100, 320, 240, "a screen smaller than the picture: no smaller than 1x"},
    };
    for (const Row& r : rows) {
        const host::Rect size = host::window_size(r.scale, r.square, r.uw, r.uh);
        EXPECT_EQ(size.w, r.w) << r.shows;
        EXPECT_EQ(size.h, r.h) << r.shows;
    }
}

TEST(Pacer, WaitsWhileAheadAndResynchronisesWhenFarBehind) {
    using namespace std::chrono;
    // Each delay is asked for with an explicit time, so the test needs no real clock and no sleep.
    struct NoClock final : host::WallClock {
        time_point now() const override { return {}; }
        void sleep_until(time_point) override {}
    } clock;
    host::Pacer p(clock);
    const auto t0 = host::Pacer::Clock::time_point{} + hours(1);
    EXPECT_EQ(p.delay(1'000'000, t0), nanoseconds::zero());  // the first frame sets the reference
    // Due 14.268 ms after the reference and asked for at 4 ms, which leaves 10.268 ms.
    EXPECT_EQ(p.delay(1'014'268, t0 + milliseconds(4)), microseconds(10268));
    EXPECT_EQ(p.delay(1'050'000, t0 + milliseconds(60)), nanoseconds::zero());  // 10 ms late: catch up
    // Due at 60 ms, asked for at 65. Had the late frame before moved the reference, this one would
    // be due at 70 and wait 5 ms; zero shows that a small lag keeps the old reference.
    EXPECT_EQ(p.delay(1'060'000, t0 + milliseconds(65)), nanoseconds::zero());
    // 2 s behind (a blocking key read): the present becomes the reference.
    EXPECT_EQ(p.delay(1'070'000, t0 + seconds(2)), nanoseconds::zero());
    // Against the first reference this frame would be almost 2 s late and get zero.
    EXPECT_EQ(p.delay(1'080'000, t0 + seconds(2)), milliseconds(10));
}

// The bar at every window size: a small fraction of the picture, its label
// whole however long (paused, 1/8x, a long scene name), and over the text
// screen clear of its last line, where a prompt waits.
TEST(TimelineBarPlace, LeavesThePictureAndTheTextScreensLastLineAndKeepsItsLabelWhole) {
    host::Viewer viewer([](std::uint64_t) {});
    for (int i = 0; i < 3; ++i) viewer.press(host::ViewerKey::slower, 0);
    viewer.press(host::ViewerKey::pause, 0);
    // The timeline is given a pointer to the viewer, so the viewer is declared first and outlives
    // it.
    host::Timeline timeline(&viewer);
    timeline.seen(0, "menu");
    timeline.seen(123456, "message 12, cycle 3");
    timeline.show(123456);
    struct Row {
        int width, height;
        bool over_text;
        int at_most_part;  // the band covers at most 1/this of the height
    };
    const Row rows[] = {
        {320, 240, false, 7}, {320, 240, true, 7},     {640, 480, false, 10},
        {640, 480, true, 10}, {1440, 1080, false, 10}, {400, 300, true, 7},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.width) + "x" + std::to_string(r.height) + (r.over_text ? " text" : ""));
        const host::TimelineBarPlace place = host::timeline_bar_place(timeline, r.width, r.height, r.over_text);
        // An empty band would pass the height limit below without testing anything.
        ASSERT_GT(place.band.h, 0);
        EXPECT_LE(place.band.h * r.at_most_part, r.height);
        std::string said;
        for (const std::string& line : place.lines) {
            EXPECT_LE(static_cast<int>(line.size()) * host::overlay_glyph_width * host::overlay_text_scale(r.width),
                      r.width - 2 * place.track.x);
            // Joining with two spaces must give back the label exactly, so lines may break only
            // where the label has two spaces; a break elsewhere or a lost word fails.
            said += (said.empty() ? "" : "  ") + line;
        }
        EXPECT_EQ(said, timeline.label());
        // The top of the last of 25 equal lines: for 480 rows, 480 - 19 = 461.
        const int last_line_top = r.height - r.height / 25;
        if (r.over_text) EXPECT_LE(place.band.y + place.band.h, last_line_top);
        else EXPECT_EQ(place.band.y + place.band.h, r.height);
        // A click on the track finds a frame; one above the band none.
        EXPECT_TRUE(
            host::timeline_bar_frame(timeline, r.width, r.height, place.track.x + 1, place.track.y, r.over_text));
        // Over the text screen the row tried is band.h, the first one below a band that starts at
        // row 0.
        EXPECT_FALSE(host::timeline_bar_frame(timeline, r.width, r.height, 1,
                                              r.over_text ? place.band.h : place.band.y - 1, r.over_text));
    }
}

}  // namespace
