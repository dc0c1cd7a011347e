/*
 * Checks how a shown frame becomes recorded bytes: scaled to 640 x 400, converted to Y, Cb and Cr
 * planes, and framed as Y4M. Solid or single-pixel pictures pin exact values and places.
 * Many-coloured and random ones compare two routes that must give the same bytes, such as doubling
 * before or during conversion, or DAC entries against an RGB picture. The encoder remembers the
 * last picture version it converted, so a test sharing one encoder must give each new picture a
 * new version. The last test maps output names to recording formats.
 */
#include "host/outputs/frame_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pc/bios.h"
#include "pc/machine.h"

namespace {

// One colour throughout, rows packed with no padding. A size of 0 x 0 leaves rgb empty, which
// stands for a frame with nothing to show.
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
    // Doubling sends (2,1) to x 4 to 5 and y 2 to 3. The checks read two opposite corners of that
    // block, then (6,2) and (4,4), the first pixels beyond it to the right and below.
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
    // A picture already at the recording size comes through byte for byte. It goes into the same
    // out as before, so what the first call left there must be replaced.
    const pc::Picture text = picture(640, 400, 9, 8, 7);
    host::scale_to_record_size(text, out);
    EXPECT_EQ(out.rgb, text.rgb);
}

// The Y, Cb and Cr planes of one frame of the encoder, after "FRAME\n".
struct Y4mFrame {
    // Keeps a reference, not a copy: the encoder's bytes must outlive this view, so each view is
    // read before the next frame is asked for.
    explicit Y4mFrame(const std::vector<std::uint8_t>& frame) : bytes(frame) {}
    static constexpr std::size_t plane = 640 * 400;
    std::uint8_t y(int x, int row) const {
        return bytes[6 + static_cast<std::size_t>(row) * 640 + static_cast<std::size_t>(x)];
    }
    // first is an offset past the 6-byte header: 0 for Y, plane for Cb, 2 * plane for Cr. It reads
    // a whole plane without a bounds check, which is why the tests assert the frame's size before
    // counting.
    std::size_t count(std::size_t first, std::uint8_t value) const {
        return static_cast<std::size_t>(std::count(bytes.begin() + static_cast<std::ptrdiff_t>(6 + first),
                                                   bytes.begin() + static_cast<std::ptrdiff_t>(6 + first + plane),
                                                   value));
    }
    const std::vector<std::uint8_t>& bytes;
};

// Black and white give the ends of the Y range, 16 and 235, with both chromas at the neutral 128.
// Red and blue peak at 240 in different planes, so swapped channels or swapped Cb and Cr would
// fail.
TEST(Y4mEncoder, FramesAreBt601LimitedRange444AtTheRecordingSize) {
    struct Row {
        std::uint8_t r, g, b, y, cb, cr;
    };
    const Row rows[] = {
        {0, 0, 0, 16, 128, 128}, {255, 255, 255, 235, 128, 128}, {255, 0, 0, 82, 90, 240}, {0, 0, 255, 41, 240, 110}};
    host::Y4mEncoder encoder;
    // Raised for every picture, across both sizes and all colours; a repeated number would get
    // back the bytes of the picture before.
    std::uint64_t version = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << int(r.r) << "," << int(r.g) << "," << int(r.b));
        for (const auto& [w, h] : {std::pair{320, 200}, std::pair{640, 400}}) {
            const Y4mFrame f(encoder.frame(picture(w, h, r.r, r.g, r.b), ++version));
            ASSERT_EQ(f.bytes.size(), 6u + 3 * Y4mFrame::plane);
            EXPECT_EQ(std::string(f.bytes.begin(), f.bytes.begin() + 6), "FRAME\n");
            EXPECT_EQ(f.count(0, r.y), Y4mFrame::plane) << w;
            EXPECT_EQ(f.count(Y4mFrame::plane, r.cb), Y4mFrame::plane) << w;
            EXPECT_EQ(f.count(2 * Y4mFrame::plane, r.cr), Y4mFrame::plane) << w;
        }
    }
}

// One white pixel on black, in each size a frame comes in: where it lands.
TEST(Y4mEncoder, EverySizeLandsOnTheRecordingSize) {
    struct Case {
        const char* what;
        int width, height, x, y;
        std::vector<std::pair<int, int>> white;
    };
    // Going from 720 to 640 columns drops one in nine: source column 9 lands on 9 * 640 / 720 = 8,
    // and row 5 stays, both heights being 400.
    const std::vector<Case> cases = {
        {"graphics, doubled", 320, 200, 2, 1, {{4, 2}, {5, 2}, {4, 3}, {5, 3}}},
        {"text, as it is", 640, 400, 3, 1, {{3, 1}}},
        {"nine-dot text, by nearest pixel", 720, 400, 9, 5, {{8, 5}}},
        {"nothing to show, black", 0, 0, 0, 0, {}},
    };
    std::uint64_t version = 0;
    host::Y4mEncoder encoder;
    for (const Case& c : cases) {
        pc::Picture p = picture(c.width, c.height, 0, 0, 0);
        // The empty picture has no pixel to whiten, and indexing it would be out of bounds.
        if (!p.rgb.empty()) {
            const std::size_t at =
                (static_cast<std::size_t>(c.y) * static_cast<std::size_t>(c.width) + static_cast<std::size_t>(c.x)) * 3;
            p.rgb[at] = p.rgb[at + 1] = p.rgb[at + 2] = 255;
        }
        const Y4mFrame f(encoder.frame(p, ++version));
        ASSERT_EQ(f.bytes.size(), 6u + 3 * Y4mFrame::plane) << c.what;
        // The two counts together fill the plane, so no Y sample may hold a value between 16 and
        // 235: scaling must pick pixels, not blend them.
        EXPECT_EQ(f.count(0, 235), c.white.size()) << c.what;
        EXPECT_EQ(f.count(0, 16), Y4mFrame::plane - c.white.size()) << c.what;
        for (const auto& [x, y] : c.white) EXPECT_EQ(f.y(x, y), 235) << c.what << " at " << x << "," << y;
    }
}

// Frames of one picture version show one picture: the encoder hands back
// the bytes it made for the first of them.
TEST(Y4mEncoder, APictureOfTheVersionBeforeIsNotConvertedAgain) {
    host::Y4mEncoder encoder;
    const pc::Picture black = picture(320, 200, 0, 0, 0), white = picture(320, 200, 255, 255, 255);
    // White is handed over under black's version on purpose: still reading 16 shows that the bytes
    // were reused. Going back to 7 after 8 converts afresh, as only the latest version is
    // remembered.
    EXPECT_EQ(Y4mFrame(encoder.frame(black, 7)).y(0, 0), 16);
    EXPECT_EQ(Y4mFrame(encoder.frame(white, 7)).y(0, 0), 16);
    EXPECT_EQ(Y4mFrame(encoder.frame(white, 8)).y(0, 0), 235);
    EXPECT_EQ(Y4mFrame(encoder.frame(black, 7)).y(0, 0), 16);  // any other version is converted
}

// A picture of many colours: each pixel differs from its neighbours.
pc::Picture colourful(int w, int h) {
    pc::Picture p;
    p.width = w;
    p.height = h;
    p.rgb.resize(static_cast<std::size_t>(w) * h * 3);
    // The sum wraps at 256. The same channel one pixel to the right differs by 3 * 37 = 111, plus
    // 0 or 1 from i / 7, so a pixel read from the wrong column shows up.
    for (std::size_t i = 0; i < p.rgb.size(); ++i) p.rgb[i] = static_cast<std::uint8_t>(i * 37 + i / 7);
    return p;
}

// Owns the buffers a converter writes to; out lends raw pointers, so this must outlive the
// conversion, and the widths given to out must be those it was built with.
struct Planes {
    std::vector<std::uint8_t> y, cb, cr;
    Planes(int w, int h, int cw, int ch)
        : y(static_cast<std::size_t>(w) * h),
          cb(static_cast<std::size_t>(cw) * ch),
          cr(static_cast<std::size_t>(cw) * ch) {}
    host::PlanesOut out(int w, int cw) { return {y.data(), cb.data(), cr.data(), w, cw}; }
};

// With half chroma, each two-by-two block of the doubled picture is one source pixel, so the mean
// is that pixel's own value and the shortcut can match exactly.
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

// Each block of four pixels, two by two, gives one Cb and one Cr: the mean
// of the four pixels' values, rounded to nearest (half up).
TEST(FrameRecorder, HalfChromaIsTheMeanOfEachBlockOfFour) {
    // Black, white, red and blue (as in the table above) in the first block;
    // red, red, blue, blue in the second, whose means end in one half.
    pc::Picture p = picture(4, 2, 0, 0, 0);
    // Listed row by row, four to a row, so the first block is entries 0, 1, 4 and 5, and the
    // second is 2, 3, 6 and 7.
    const std::array<std::array<std::uint8_t, 3>, 8> rgb = {{
        {0, 0, 0},
        {255, 255, 255},
        {255, 0, 0},
        {255, 0, 0},
        {255, 0, 0},
        {0, 0, 255},
        {0, 0, 255},
        {0, 0, 255},
    }};
    for (std::size_t i = 0; i < rgb.size(); ++i)
        std::copy_n(rgb[i].begin(), 3, p.rgb.begin() + static_cast<std::ptrdiff_t>(3 * i));
    Planes planes(4, 2, 2, 1);
    host::YCbCrConverter converter;
    converter.convert(p, 1, host::Chroma::half, planes.out(4, 2));
    EXPECT_EQ(planes.y, (std::vector<std::uint8_t>{16, 235, 82, 82, 82, 41, 41, 41}));
    // (128 + 128 + 90 + 240) / 4 = 146.5 and (90 + 90 + 240 + 240) / 4 = 165
    EXPECT_EQ(planes.cb, (std::vector<std::uint8_t>{147, 165}));
    // (128 + 128 + 240 + 110) / 4 = 151.5 and (240 + 240 + 110 + 110) / 4 = 175
    EXPECT_EQ(planes.cr, (std::vector<std::uint8_t>{152, 175}));
}

// A 256-colour frame recorded from its DAC entries has the bytes of its RGB
// picture recorded, both ways; a text frame is recorded from its picture.
TEST(FrameRecorder, Y4mFromTheDacEntriesEqualsY4mFromThePicture) {
    // A fixed seed gives the same pixels and colours on every run, so a failure can be repeated.
    std::mt19937 random(13);
    pc::Machine machine;
    pc::Vga& vga = machine.vga();
    machine.bios().set_video_mode(0x13);
    for (std::uint32_t i = 0; i < 320 * 200; ++i) vga.write_window(i, static_cast<std::uint8_t>(random()));
    // Port 3C8h sets the first entry to write; 3C9h then takes red, green and blue in turn and
    // moves on by itself, so 768 writes fill 256 entries. Each component has six bits, hence the
    // mask.
    vga.port_out(0x3C8, 0);
    for (int i = 0; i < 768; ++i) vga.port_out(0x3C9, static_cast<std::uint8_t>(random() & 63));
    // Records the same VGA state twice, from the machine and from its scanned-out picture. Both
    // encoders and last are new on each call, so nothing kept from an earlier start can hide a
    // difference.
    const auto recorded = [&](std::uint16_t start) {
        host::RenderedPicture last;
        pc::FrameInfo info;
        info.start = start;
        pc::Picture picture;
        vga.scan_out(start, picture);
        host::Y4mEncoder by_shown, by_picture;
        const std::vector<std::uint8_t> shown = by_shown.frame(host::ShownFrame(info, vga, last));
        EXPECT_EQ(shown, by_picture.frame(picture, 0)) << "start " << start;
        return shown;
    };
    for (const std::uint16_t start : std::to_array<std::uint16_t>({0, 4, 0x3E7F})) {
        const std::vector<std::uint8_t> y4m = recorded(start);
        std::vector<std::uint8_t> entries;
        // Stops here if the frame cannot be had as DAC entries, since the conversion below reads
        // 320 x 200 of them through a bare pointer.
        ASSERT_TRUE(vga.scan_out_dac_indices(start, entries));
        Planes portable(640, 400, 640, 400);
        // Names the portable way outright, so the recorded bytes are held to it whichever way the
        // encoder took.
        host::YCbCrConverter::convert_doubled(entries.data(), 320, 200, pc::shown_colours(vga.dac()),
                                              portable.out(640, 640), host::YCbCrConverter::Way::portable);
        std::vector<std::uint8_t> planes = portable.y;
        planes.insert(planes.end(), portable.cb.begin(), portable.cb.end());
        planes.insert(planes.end(), portable.cr.begin(), portable.cr.end());
        EXPECT_EQ(std::vector<std::uint8_t>(y4m.begin() + 6, y4m.end()), planes) << "start " << start;
    }
    machine.bios().set_video_mode(0x03);
    // Each cell is a character byte, then an attribute byte. The cast wraps c at 256, so the 2000
    // cells go through every attribute value.
    for (std::uint32_t c = 0; c < 80 * 25; ++c) {
        vga.text_memory()[c * 2] = static_cast<std::uint8_t>('A' + c % 26);
        vga.text_memory()[c * 2 + 1] = static_cast<std::uint8_t>(c);
    }
    // The bytes returned are not needed: the comparison is made inside recorded.
    recorded(0);
}

}  // namespace

// The ending is matched whatever its case, but a final '/' is decided before it. Two rows depend
// on the disk: "." must be an existing folder, and the working directory must hold no folder
// called frames.
TEST(RecordFormat, FromTheName) {
    using F = host::RecordFormat;
    struct Row {
        const char* name;
        std::optional<F> format;
    };
    const Row rows[] = {
        {"a.y4m", F::y4m},
        {"a.MP4", F::ffmpeg_mp4},
        {"a.mkv", F::ffmpeg_mkv},
        {"a.webm", F::ffmpeg_webm},
        {"a.GIF", F::gif},
        {"a.webp", F::webp},
        {"a.apng", F::apng},
        {"frames.y4m/", F::png_folder},  // a name ending in '/' is a folder, whatever it
                                         // looks like
        {".", F::png_folder},            // an existing folder
        {"a.avi", std::nullopt},         // a mistyped or unknown kind
        {"frames", std::nullopt},        // no folder yet and no '/': not taken for one
    };
    for (const Row& r : rows) EXPECT_EQ(host::record_format(r.name), r.format) << r.name;
}
