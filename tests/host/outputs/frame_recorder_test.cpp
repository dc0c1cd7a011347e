#include "host/outputs/frame_recorder.h"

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
        EXPECT_EQ((std::vector<int>(out.begin() + 6, out.end())), (std::vector<int>{r.y, r.y, r.cb, r.cb, r.cr, r.cr}))
            << int(r.r) << "," << int(r.g) << "," << int(r.b);
    }
}

// A picture of many colours: each pixel differs from its neighbours.
pc::Picture colourful(int w, int h) {
    pc::Picture p;
    p.width = w;
    p.height = h;
    p.rgb.resize(static_cast<std::size_t>(w) * h * 3);
    for (std::size_t i = 0; i < p.rgb.size(); ++i) p.rgb[i] = static_cast<std::uint8_t>(i * 37 + i / 7);
    return p;
}

struct Planes {
    std::vector<std::uint8_t> y, cb, cr;
    Planes(int w, int h, int cw, int ch)
        : y(static_cast<std::size_t>(w) * h), cb(static_cast<std::size_t>(cw) * ch), cr(static_cast<std::size_t>(cw) * ch) {}
    host::PlanesOut out(int w, int cw) { return {y.data(), cb.data(), cr.data(), w, cw}; }
};

TEST(FrameRecorder, DoublingWhileConvertingEqualsConvertingTheDoubledPicture) {
    const pc::Picture small = colourful(320, 200);
    pc::Picture doubled;
    host::scale_to_record_size(small, doubled);
    for (const host::Chroma chroma : {host::Chroma::full, host::Chroma::half}) {
        const int cw = chroma == host::Chroma::full ? 640 : 320, ch = chroma == host::Chroma::full ? 400 : 200;
        Planes direct(640, 400, cw, ch), via(640, 400, cw, ch);
        host::YCbCrConverter a, b;
        a.convert(small, 2, chroma, direct.out(640, cw));
        b.convert(doubled, 1, chroma, via.out(640, cw));
        EXPECT_EQ(direct.y, via.y);
        EXPECT_EQ(direct.cb, via.cb);
        EXPECT_EQ(direct.cr, via.cr);
    }
}

TEST(FrameRecorder, HalfChromaIsTheMeanOfEachBlockOfFour) {
    const pc::Picture p = colourful(4, 2);
    Planes planes(4, 2, 2, 1);
    host::YCbCrConverter converter;
    converter.convert(p, 1, host::Chroma::half, planes.out(4, 2));
    for (int block = 0; block < 2; ++block) {
        int cb = 0, cr = 0;
        for (const int at : {0, 1, 4, 5}) {
            const std::size_t i = static_cast<std::size_t>(at + 2 * block) * 3;
            const host::YCbCr v = host::ycbcr_of(p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]);
            cb += v.cb;
            cr += v.cr;
            EXPECT_EQ(planes.y[static_cast<std::size_t>(at + 2 * block)], v.y);
        }
        EXPECT_EQ(planes.cb[static_cast<std::size_t>(block)], (cb + 2) / 4);
        EXPECT_EQ(planes.cr[static_cast<std::size_t>(block)], (cr + 2) / 4);
    }
}

}  // namespace
