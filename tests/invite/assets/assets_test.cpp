// The stored formats of the intro's assets: sizes, value ranges and the rules
// the scenes rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "invite/assets/assets.h"

namespace assets = invite::assets;

namespace {

// The set drops repeats and sorts ascending, so its first and last elements are the lowest and
// highest byte; the span must not be empty when a test dereferences either.
std::set<int> values_of(std::span<const std::uint8_t> bytes) { return std::set<int>(bytes.begin(), bytes.end()); }

// Codes whose glyphs have pixels; every other glyph is empty.
std::set<int> drawn_codes() {
    std::set<int> codes;
    const auto range = [&](int a, int b) {
        for (int c = a; c <= b; ++c) codes.insert(c);
    };
    // Both ends of a range count: the four give 4 + 3 + 3 + 101 = 111 codes and the single ones
    // below add 23, which makes the 134 asserted in the font test.
    range(0x01, 0x04);
    range(0x0F, 0x11);
    range(0x1D, 0x1F);
    range(0x21, 0x85);
    for (int c : {0x87, 0x88, 0x8E, 0x8F, 0x90, 0x93, 0x94, 0x9A, 0x9B, 0xA0, 0xA1, 0xA2,
                  0xA3, 0xA6, 0xA7, 0xAB, 0xAC, 0xAE, 0xAF, 0xE1, 0xF1, 0xF8, 0xFD})
        codes.insert(c);
    return codes;
}

const std::set<int> shaded_symbols = {0x01, 0x02, 0x03, 0x04, 0x1D};

// Glyphs lie one after another, 96 bytes each, so code 2 starts at byte 192. With 255 glyphs
// stored, `code` must stay within 0 to 254.
std::span<const std::uint8_t> glyph(int code) { return assets::page_font().subspan(96 * code, 96); }

}  // namespace

TEST(TextPages, ElevenPagesClosedByOneZero) {
    const auto pages = assets::text_pages();
    ASSERT_EQ(pages.size(), 11u * 360 + 1);
    EXPECT_EQ(pages.back(), 0);
    for (int p = 0; p < 11; ++p) EXPECT_EQ(pages[360 * p], 0x20) << "page " << p + 1 << " must begin with a blank";
}

TEST(TextPages, UseOnlyTheLettersOfThePageSet) {
    const std::set<int> accents = {0x82, 0x84, 0x85, 0x87, 0x88, 0x94, 0xA0, 0xA2, 0xA3};
    const auto pages = assets::text_pages();
    // Adding 1 to i, rather than taking 1 from the unsigned size, leaves out the closing zero and
    // still ends at once for an empty span.
    for (std::size_t i = 0; i + 1 < pages.size(); ++i) {
        const int c = pages[i];
        EXPECT_TRUE((c >= 0x20 && c <= 0x7A) || accents.count(c))
            << "page " << i / 360 + 1 << ", line " << i % 360 / 30 + 1 << ", column " << i % 30 + 1 << ": code " << c;
    }
}

TEST(TextPages, EveryCodeButTheBlankHasAGlyph) {
    const auto drawn = drawn_codes();
    for (int c : values_of(assets::text_pages().first(11 * 360))) {
        if (c == 0x20) continue;
        EXPECT_TRUE(drawn.count(c)) << "code " << c;
    }
}

TEST(PageFont, HasPixelsExactlyForTheCharacterSet) {
    ASSERT_EQ(assets::page_font().size(), 255u * 96);
    const auto drawn = drawn_codes();
    ASSERT_EQ(drawn.size(), 134u);
    for (int c = 0; c < 255; ++c) {
        const auto g = glyph(c);
        const bool has_pixels = std::any_of(g.begin(), g.end(), [](std::uint8_t v) { return v != 0; });
        EXPECT_EQ(has_pixels, drawn.count(c) == 1) << "glyph " << c;
    }
}

TEST(PageFont, LettersUseFullWhiteAndSymbolsTheGreyLevels) {
    for (int c = 0; c < 255; ++c) {
        const auto levels = values_of(glyph(c));
        if (shaded_symbols.count(c)) {
            for (int v : levels)
                EXPECT_TRUE(v == 0 || (v >= 1 && v <= 4) || v == 6 || v == 7) << "glyph " << c << ": " << v;
            // The loop above also accepts a symbol drawn in 0 and 7 alone, so at least one value
            // between them is required.
            EXPECT_TRUE(std::any_of(levels.begin(), levels.end(), [](int v) { return v >= 1 && v <= 6; }))
                << "glyph " << c << " is not shaded";
        } else {
            for (int v : levels) EXPECT_TRUE(v == 0 || v == 7) << "glyph " << c << ": " << v;
        }
    }
}

TEST(TextGreyRamp, IsTheSevenGreys) {
    const std::vector<std::uint8_t> expected = {14, 20, 28, 36, 45, 56, 63};
    const auto ramp = assets::text_grey_ramp();
    EXPECT_EQ(std::vector<std::uint8_t>(ramp.begin(), ramp.end()), expected);
}

TEST(LogoImages, SumToTheFourCoverValues) {
    const auto logos = assets::logo_images();
    ASSERT_EQ(logos.size(), 12000u);
    EXPECT_EQ(values_of(logos.first(6000)), (std::set<int>{0, 1}));
    EXPECT_EQ(values_of(logos.last(6000)), (std::set<int>{0, 254}));
    std::set<int> sums;
    // The bytes widen to int before the addition, so 1 + 254 gives 255 without wrapping. The four
    // sums differ, so one byte can tell which of the two logos cover a pixel.
    for (int i = 0; i < 6000; ++i) sums.insert(logos[i] + logos[6000 + i]);
    // Both logos have pixels of their own, and some are shared.
    EXPECT_EQ(sums, (std::set<int>{0, 1, 254, 255}));
}

TEST(ScrollPath, FallsAndBouncesByWholeRows) {
    // The row reaches 0 at frame 55, rises to 69 and is back at 0 at frame 115. The bounce mirrors
    // about frame 85: frames 56 and 114 both hold 1.
    const std::vector<int> rows = {240, 240, 240, 239, 239, 238, 237, 236, 235, 233, 232, 230, 228, 226, 224, 222, 219,
                                   216, 214, 211, 207, 204, 200, 197, 193, 189, 185, 180, 176, 171, 167, 162, 156, 151,
                                   146, 140, 134, 128, 122, 116, 109, 103, 96,  89,  82,  75,  67,  60,  52,  44,  36,
                                   28,  19,  11,  2,   0,   1,   5,   10,  14,  18,  22,  26,  30,  33,  37,  40,  43,
                                   46,  48,  51,  53,  56,  58,  59,  61,  63,  64,  65,  66,  67,  68,  69,  69,  69,
                                   69,  69,  69,  69,  68,  67,  66,  65,  64,  63,  61,  59,  58,  56,  53,  51,  48,
                                   46,  43,  40,  37,  33,  30,  26,  22,  18,  14,  10,  5,   1,   0};
    ASSERT_EQ(rows.size(), 116u);
    const auto path = assets::scroll_path();
    ASSERT_EQ(path.size(), 234u);
    // Low byte first: row 240 is stored as 80 * 240 = 19200 = 0x4B00, the bytes 00 and 4B.
    const auto word = [&](int k) { return path[2 * k] | path[2 * k + 1] << 8; };
    for (int k = 0; k < 116; ++k) {
        EXPECT_EQ(word(k) % 80, 0) << "frame " << k;
        EXPECT_EQ(word(k), 80 * rows[k]) << "frame " << k;
    }
    // The end mark cannot be mistaken for a frame, whose word is at most 19200.
    EXPECT_EQ(word(116), 0xFFFF);
}

TEST(ScrollPath, FallsWithConstantAcceleration) {
    const auto path = assets::scroll_path();
    for (int k = 0; k < 56; ++k) {
        const int numerator = 240 * 49 - 4 * k * k;  // row = 240 - 4k^2/49, to the nearest
        // Adding 24, half of 49 rounded down, turns the truncating division into rounding: frame
        // 10 gives (11360 + 24) / 49 = 232 for 231.8. At frame 55 the numerator is -340, which
        // would give row -6 without the floor at 0.
        const int row = numerator < 0 ? 0 : (numerator + 24) / 49;
        EXPECT_EQ(path[2 * k] | path[2 * k + 1] << 8, 80 * row) << "frame " << k;
    }
}

TEST(ScrollPicture, UsesTheBlueRampOnly) {
    const auto picture = assets::scroll_picture();
    ASSERT_EQ(picture.size(), 320u * 240);
    const auto values = values_of(picture);
    EXPECT_GE(*values.begin(), 32);
    EXPECT_LE(*values.rbegin(), 254);
}

TEST(ScrollPalette, IsBlackThenPureBlueThenWhite) {
    const auto palette = assets::scroll_palette();
    ASSERT_EQ(palette.size(), 768u);
    for (int i = 0; i < 256; ++i) {
        // Blue rises by one every four entries: 32 to 35 give 0, 36 gives 1, and 254 gives 222 / 4
        // = 55, so the white of entry 255 is a jump.
        const int blue = i < 32 ? 0 : i == 255 ? 63 : (i - 32) / 4;
        const int other = i == 255 ? 63 : 0;
        EXPECT_EQ(palette[3 * i], other) << "entry " << i;
        EXPECT_EQ(palette[3 * i + 1], other) << "entry " << i;
        EXPECT_EQ(palette[3 * i + 2], blue) << "entry " << i;
    }
}

TEST(BackgroundPicture, HasItsBlackWindowAndLowIndices) {
    const auto picture = assets::background_picture();
    ASSERT_EQ(picture.size(), 320u * 200);
    EXPECT_LE(*values_of(picture).rbegin(), 198);
    // The window covers x 72 to 311 and y 28 to 179, 240 by 152 pixels; the assertion stops at the
    // first wrong one.
    for (int y = 28; y < 180; ++y)
        for (int x = 72; x < 312; ++x) ASSERT_EQ(picture[320 * y + x], 0) << "window pixel " << x << "," << y;
}

TEST(BackgroundPalette, IsBlackAtZeroAndFromEntry199) {
    const auto palette = assets::background_palette();
    ASSERT_EQ(palette.size(), 768u);
    EXPECT_LE(*values_of(palette).rbegin(), 63);
    for (int i = 0; i < 256; ++i) {
        // Entries 1 to 198 may hold any colour; the picture test keeps every pixel at 198 or
        // below.
        if (i != 0 && i < 199) continue;
        for (int c = 0; c < 3; ++c) EXPECT_EQ(palette[3 * i + c], 0) << "entry " << i;
    }
}
