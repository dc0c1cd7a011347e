// The sharp scaler: whole multiples are nearest neighbour, other sizes blend
// only the target pixels that straddle a source pixel's edge; every pixel of
// many sizes against its definition, one pixel at a time.
#include "host/outputs/sharp_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace {

using host::SharpTap;

TEST(SharpScale, TapsOfEachKindOfSize) {
    struct Case {
        const char* what;
        int source, target;
        std::vector<SharpTap> taps;
    };
    const std::vector<Case> cases = {
        {"a whole multiple: nearest neighbour", 2, 4, {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {1, 1, 0}}},
        {"the same size", 3, 3, {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}},
        {"one and a half: the middle pixel is half of each", 2, 3, {{0, 0, 0}, {0, 1, 128}, {1, 1, 0}}},
        {"smaller: linear from the multiple 1", 4, 3, {{0, 1, 43}, {1, 2, 128}, {2, 3, 213}}},
        {"no source: pixel 0", 0, 2, {{0, 0, 0}, {0, 0, 0}}},
        {"no target", 5, 0, {}},
    };
    for (const Case& c : cases) {
        const std::vector<SharpTap> taps = host::sharp_taps(c.source, c.target);
        ASSERT_EQ(taps.size(), c.taps.size()) << c.what;
        for (std::size_t x = 0; x < taps.size(); ++x) {
            EXPECT_EQ(taps[x].first, c.taps[x].first) << c.what << " pixel " << x;
            EXPECT_EQ(taps[x].second, c.taps[x].second) << c.what << " pixel " << x;
            EXPECT_EQ(taps[x].weight, c.taps[x].weight) << c.what << " pixel " << x;
        }
    }
}

TEST(SharpScale, The4To3WindowOfAGraphicsFrameHasOnlyWholePixelsAcross) {
    for (const SharpTap& t : host::sharp_taps(320, 960)) EXPECT_EQ(t.weight, 0u);
    // 3.6 rows a pixel, from 4: the sample points, 10/9 apart in the
    // enlarged picture, land in the last quarter of 8 of every 10 source
    // rows (where a row meets the next); those are the blended rows.
    const std::vector<SharpTap> rows = host::sharp_taps(200, 720);
    int blended = 0;
    for (const SharpTap& t : rows) blended += t.weight != 0;
    EXPECT_EQ(blended, 160);  // of the 199 edges; 39 fall between two target rows
}

// Red then blue, scaled to three pixels and two rows, in two pixel layouts,
// into rows one pixel wider than the picture: the pixel past each row stays.
TEST(SharpScale, ScalesIntoTheLayoutAndStrideAsked) {
    pc::Picture in;
    in.width = 2;
    in.height = 1;
    in.rgb = {255, 0, 0, 0, 0, 255};
    struct Case {
        host::PixelLayout layout;
        std::vector<std::uint32_t> row;
    };
    const Case cases[] = {
        {{16, 8, 0, 0xFF000000u}, {0xFFFF0000u, 0xFF7F007Fu, 0xFF0000FFu}},
        {{0, 8, 16, 0}, {0x000000FFu, 0x007F007Fu, 0x00FF0000u}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> out(8, 0x12345678u);
        host::SharpScaler scaler;
        scaler.scale(in, c.layout, 3, 2, out.data(), 4);
        EXPECT_EQ(out, (std::vector<std::uint32_t>{c.row[0], c.row[1], c.row[2], 0x12345678u, c.row[0], c.row[1],
                                                   c.row[2], 0x12345678u}));
    }
}

TEST(SharpScale, AnEmptyPictureOrSizeWritesNothing) {
    pc::Picture empty;
    std::vector<std::uint32_t> out(4, 7);
    host::SharpScaler scaler;
    scaler.scale(empty, {}, 2, 2, out.data(), 2);
    pc::Picture one;
    one.width = one.height = 1;
    one.rgb = {1, 2, 3};
    scaler.scale(one, {}, 0, 2, out.data(), 2);
    EXPECT_EQ(out, (std::vector<std::uint32_t>(4, 7)));
}

// Each target pixel from the taps of its column and row.
std::uint32_t blend_channels(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= ((ca * (256 - w) + cb * w) >> 8) << shift;
    }
    return out;
}

std::vector<std::uint32_t> defined_scale(const pc::Picture& in, host::PixelLayout layout, int width, int height) {
    const std::vector<host::SharpTap> columns = host::sharp_taps(in.width, width),
                                      rows = host::sharp_taps(in.height, height);
    const auto source = [&](int x, int y) {
        const std::uint8_t* p =
            &in.rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(in.width) + static_cast<std::size_t>(x)) *
                    3];
        return std::uint32_t{p[0]} << layout.red_shift | std::uint32_t{p[1]} << layout.green_shift |
               std::uint32_t{p[2]} << layout.blue_shift | layout.alpha_mask;
    };
    const auto across = [&](const host::SharpTap& c, int y) {
        return c.weight == 0 ? source(c.first, y) : blend_channels(source(c.first, y), source(c.second, y), c.weight);
    };
    std::vector<std::uint32_t> out;
    for (const host::SharpTap& r : rows)
        for (const host::SharpTap& c : columns)
            out.push_back(r.weight == 0 ? across(c, r.first)
                                        : blend_channels(across(c, r.first), across(c, r.second), r.weight));
    return out;
}

pc::Picture noise(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    pc::Picture p{width, height,
                  std::vector<std::uint8_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)};
    for (auto& b : p.rgb) b = static_cast<std::uint8_t>(random());
    return p;
}

// Window sizes that blend across, down, both and neither; pictures of both
// sizes the window shows; a layout with alpha; rows wider than the picture;
// one scaler for frame after frame, and a change of size between them.
TEST(SharpScale, EveryPixelIsTheBlendItsTapsDefine) {
    struct Case {
        int in_w, in_h, width, height;
    };
    const host::PixelLayout layouts[] = {{}, {0, 8, 16, 0xFF000000u}};
    host::SharpScaler scaler;
    unsigned seed = 1;
    for (const Case& c : std::to_array<Case>({{320, 200, 960, 720},
                                              {320, 200, 1440, 1080},
                                              {320, 200, 1280, 800},
                                              {320, 200, 320, 200},
                                              {320, 200, 641, 481},
                                              {320, 200, 1003, 757},
                                              {320, 200, 2560, 1920},
                                              {320, 200, 333, 201},
                                              {640, 400, 960, 720},
                                              {640, 480, 1440, 1080},
                                              {640, 400, 643, 403},
                                              {7, 5, 3, 2}})) {
        for (const host::PixelLayout& layout : layouts) {
            for (int frame = 0; frame < 2; ++frame) {
                SCOPED_TRACE(testing::Message() << c.in_w << "x" << c.in_h << " to " << c.width << "x" << c.height
                                                << ", alpha " << layout.alpha_mask << ", frame " << frame);
                const pc::Picture picture = noise(c.in_w, c.in_h, seed++);
                const int stride = c.width + 3;
                std::vector<std::uint32_t> out(static_cast<std::size_t>(stride) * static_cast<std::size_t>(c.height),
                                               0xDEADBEEF);
                scaler.scale(picture, layout, c.width, c.height, out.data(), stride);
                const std::vector<std::uint32_t> expected = defined_scale(picture, layout, c.width, c.height);
                for (int y = 0; y < c.height; ++y) {
                    const auto row = out.begin() + static_cast<std::ptrdiff_t>(y) * stride;
                    ASSERT_TRUE(
                        std::equal(row, row + c.width, expected.begin() + static_cast<std::ptrdiff_t>(y) * c.width))
                        << "row " << y;
                    ASSERT_TRUE(
                        std::all_of(row + c.width, row + stride, [](std::uint32_t p) { return p == 0xDEADBEEF; }))
                        << "row " << y << " written past its width";
                }
            }
        }
    }
}

}  // namespace
