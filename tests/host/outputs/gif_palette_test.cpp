// A GIF image's palette: its own colours exactly, the see-through index
// after them, and the nearest of the commonest 256 only past 256 colours.
#include "host/outputs/gif_palette.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

pc::Picture picture_of(const std::vector<std::uint32_t>& colours, int width) {
    pc::Picture p;
    p.width = width;
    p.height = static_cast<int>(colours.size()) / width;
    for (const std::uint32_t c : colours) {
        p.rgb.push_back(static_cast<std::uint8_t>(c >> 16));
        p.rgb.push_back(static_cast<std::uint8_t>(c >> 8));
        p.rgb.push_back(static_cast<std::uint8_t>(c));
    }
    return p;
}

std::vector<std::uint32_t> shown(const host::GifPalette& palette, const std::vector<std::uint8_t>& indices) {
    std::vector<std::uint32_t> out;
    for (const std::uint8_t i : indices) out.push_back(palette.colours().at(i));
    return out;
}

TEST(GifPalette, UpTo256ColoursAreKeptExactly) {
    std::vector<std::uint32_t> colours;
    for (std::uint32_t i = 0; i < 512; ++i) colours.push_back((i % 256) * 0x010203u % 0x1000000u);
    host::GifPalette palette;
    std::vector<std::uint8_t> indices;
    EXPECT_TRUE(palette.index(picture_of(colours, 32), indices));
    EXPECT_EQ(shown(palette, indices), colours);
    EXPECT_LE(palette.colours().size(), 256u);
}

TEST(GifPalette, UnchangedPixelsTakeTheIndexAfterTheColours) {
    const std::vector<std::uint32_t> colours = {0x112233, 0x445566, 0x112233, 0xFFFFFF};
    const std::vector<std::uint8_t> unchanged = {0, 1, 0, 1};
    host::GifPalette palette;
    std::vector<std::uint8_t> indices;
    EXPECT_TRUE(palette.index(picture_of(colours, 2), indices, &unchanged));
    ASSERT_EQ(palette.colours().size(), 1u);  // only the changed pixels' colours
    EXPECT_EQ(palette.colours()[0], 0x112233u);
    EXPECT_EQ(indices, (std::vector<std::uint8_t>{0, 1, 0, 1}));
}

TEST(GifPalette, PastTheLimitTheRestShowAsTheNearest) {
    // 256 greys used twice each, then one red used once: the red is the one left out.
    std::vector<std::uint32_t> colours;
    for (std::uint32_t i = 0; i < 512; ++i) colours.push_back((i % 256) * 0x010101u);
    colours.push_back(0xF00000);
    colours.resize(520, 0);
    host::GifPalette palette;
    std::vector<std::uint8_t> indices;
    EXPECT_FALSE(palette.index(picture_of(colours, 8), indices));
    const std::vector<std::uint32_t> out = shown(palette, indices);
    for (std::size_t i = 0; i < 512; ++i) ASSERT_EQ(out[i], colours[i]) << i;
    EXPECT_EQ(out[512], 0x505050u);  // the grey nearest the red
}

}  // namespace
