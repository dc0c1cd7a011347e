// What a recording's size and rate come to, and the frames a re-timed
// recording takes: each output frame is the shown frame nearest its time.
#include "host/outputs/frame_retimer.h"
#include "host/outputs/recording_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Sets the file name alone, so a test sees the defaults for size and rate until it assigns them.
host::Options recording(const char* file) {
    host::Options o;
    o.record = file;
    return o;
}

// Calls copies() once per shown frame, in order, and writes that frame's number as many times as
// it returns; zero drops the frame. The list built this way maps each output frame to its source.
TEST(FrameRetimer, EachOutputFrameIsTheShownFrameNearestItsTime) {
    const host::FrameRate vga = host::vga_frame_rate();
    const double shown_period = static_cast<double>(vga.denominator) / vga.numerator;
    for (const int rate : {60, 50, 30}) {
        host::FrameRetimer retimer(vga, {rate, 1});
        std::vector<int> source;         // the shown frame of each output frame
        constexpr int shown = 70 * 120;  // two minutes
        for (int i = 0; i < shown; ++i)
            for (int n = retimer.copies(); n > 0; --n) source.push_back(i);
        for (std::size_t k = 0; k < source.size(); ++k) {
            // Output frame k is due at k / rate seconds. At 30 fps and about 70 shown frames a
            // second, frame 1 falls at 70 / 30 = 2.33 shown periods, so shown frame 2 is expected.
            const double t = static_cast<double>(k) / rate;
            const int nearest = static_cast<int>(std::lround(t / shown_period));
            ASSERT_EQ(source[k], nearest) << rate << " fps, output frame " << k;
        }
        // As many frames as the time shown holds: none lost at the end, none made up.
        const double seconds = shown * shown_period;
        // The end of the run need not fall on an output frame's time, hence the tolerance of one
        // frame.
        EXPECT_NEAR(static_cast<double>(source.size()), seconds * rate, 1.0) << rate;
    }
}

TEST(FrameRetimer, AtTheVgaRateEveryFrameOnce) {
    host::FrameRetimer retimer(host::vga_frame_rate(), host::vga_frame_rate());
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(retimer.copies(), 1) << i;
}

TEST(RecordingShape, SizesRatesAndAspects) {
    using F = host::RecordFormat;
    host::Options plain = recording("a.mkv");
    const host::RecordingShape video = host::recording_shape(plain, F::ffmpeg_mkv);
    EXPECT_EQ(video.width, 640);
    EXPECT_EQ(video.height, 400);
    EXPECT_FALSE(video.square);
    EXPECT_EQ(video.rate, host::vga_frame_rate());
    // Cross-multiplied, so the fraction need not be in lowest terms: pixels 5:6 wide make 640x400
    // show as 3200:2400, which is 4:3.
    EXPECT_EQ(video.aspect_numerator() * 6, video.aspect_denominator() * 5);

    const host::RecordingShape clip = host::recording_shape(plain, F::gif);
    EXPECT_EQ(clip.width, 0);  // the first frame's
    EXPECT_EQ(clip.rate, (host::FrameRate{50, 1}));

    host::Options shaped = recording("a.mp4");
    shaped.record_size = host::RecordSize{1440, 1080};
    shaped.record_rate = 60;
    const host::RecordingShape big = host::recording_shape(shaped, F::ffmpeg_mp4);
    EXPECT_EQ(big.width, 1440);
    EXPECT_EQ(big.height, 1080);
    EXPECT_TRUE(big.square);
    EXPECT_EQ(big.rate, (host::FrameRate{60, 1}));
    // 1440x1080 is 4:3 already, so its pixels need no stretching.
    EXPECT_EQ(big.aspect_numerator(), big.aspect_denominator());
}

TEST(RecordingShape, OptionsThatDoNotGoTogether) {
    struct Row {
        host::Options options;
        const char* names;  // in the message; empty: no conflict
    };
    // The first two options name no recording file, which is what makes their size or rate a
    // conflict.
    host::Options size_alone, rate_alone, gif_at_60 = recording("a.gif"), gif_at_50 = recording("a.gif"),
                                          webp_at_60 = recording("a.webp");
    size_alone.record_size = host::RecordSize{960, 720};
    rate_alone.record_rate = 30;
    // GIF delays count hundredths of a second: 50 fps is a delay of 2, while 60 would need 1.67.
    gif_at_60.record_rate = 60;
    gif_at_50.record_rate = 50;
    webp_at_60.record_rate = 60;
    const Row rows[] = {
        {size_alone, "--record-size"},
        {rate_alone, "--record-rate"},
        {gif_at_60, "50 frames a second"},
        {gif_at_50, ""},
        {webp_at_60, ""},
    };
    for (const Row& r : rows) {
        const auto conflict = host::recording_options_conflict(r.options);
        if (*r.names == '\0') {
            // The message is evaluated only on failure, when conflict holds a value to
            // dereference.
            EXPECT_FALSE(conflict) << *conflict;
        } else {
            // ASSERT leaves the test here if there is no conflict, before the next line
            // dereferences it.
            ASSERT_TRUE(conflict) << r.names;
            EXPECT_NE(conflict->find(r.names), std::string::npos) << *conflict;
        }
    }
}

}  // namespace
