/*
 * Checks scaling to the 640 by 400 recording size and the bytes of a Y4M frame, on plain
 * one-colour pictures whose expected values can be listed by hand.
 */
#include "host/frame_recorder.h"

#include <gtest/gtest.h>

namespace {

pc::Picture picture(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    pc::Picture p;
    p.width = w;
    p.height = h;
    p.rgb.resize(static_cast<std::size_t>(w) * h * 3);
    for (std::size_t i = 0; i < p.rgb.size(); i += 3) {
        p.rgb[i] = r;
        p.rgb[i + 1] = g;
        p.rgb[i + 2] = b;
    }
    return p;
}

TEST(FrameRecorder, GraphicsPixelsAreDoubledToTheRecordingSize) {
    pc::Picture small = picture(320, 200, 0, 0, 0);
    // Byte (320 + 2) * 3 = 966 is the pixel's red; its green and blue stay 0, so reading red alone
    // is enough below.
    small.rgb[(1 * 320 + 2) * 3] = 200;  // pixel (2,1) red
    pc::Picture out;
    host::scale_to_record_size(small, out);
    ASSERT_EQ(out.width, 640);
    ASSERT_EQ(out.height, 400);
    auto red = [&](int x, int y) { return out.rgb[(std::size_t(y) * 640 + x) * 3]; };
    EXPECT_EQ(red(4, 2), 200);
    EXPECT_EQ(red(5, 3), 200);
    EXPECT_EQ(red(6, 2), 0);
    EXPECT_EQ(red(4, 4), 0);
    const pc::Picture text = picture(640, 400, 9, 8, 7);
    // The same `out` is used again, so the red pixel left by the first call must be overwritten
    // for the pictures to match.
    host::scale_to_record_size(text, out);
    EXPECT_EQ(out.rgb, text.rgb);
}

TEST(FrameRecorder, Y4mFrameIsBt601LimitedRange444) {
    struct Row {
        std::uint8_t r, g, b, y, cb, cr;
    };
    const Row rows[] = {{0, 0, 0, 16, 128, 128}, {255, 255, 255, 235, 128, 128}, {255, 0, 0, 82, 90, 240}, {0, 0, 255, 41, 240, 110}};
    for (const Row& r : rows) {
        std::vector<std::uint8_t> out;
        host::append_y4m_frame(picture(2, 1, r.r, r.g, r.b), out);
        ASSERT_EQ(out.size(), 6u + 6u);
        EXPECT_EQ(std::string(out.begin(), out.begin() + 6), "FRAME\n");
        // The data is planar, not interleaved: both Y values, then both Cb, then both Cr, two
        // pixels times three planes.
        EXPECT_EQ((std::vector<int>(out.begin() + 6, out.end())), (std::vector<int>{r.y, r.y, r.cb, r.cb, r.cr, r.cr}))
            << int(r.r) << "," << int(r.g) << "," << int(r.b);
    }
}

}  // namespace
