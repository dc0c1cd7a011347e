// The sharp scaler: whole multiples are nearest neighbour, other sizes blend
// only the target pixels that straddle a source pixel's edge.
#include "host/sdl/sharp_scale.h"

#include <gtest/gtest.h>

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
        EXPECT_EQ(out, (std::vector<std::uint32_t>{c.row[0], c.row[1], c.row[2], 0x12345678u, c.row[0], c.row[1], c.row[2],
                                                   0x12345678u}));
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

}  // namespace
