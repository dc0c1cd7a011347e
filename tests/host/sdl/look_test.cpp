// The CRT look, pixel for pixel: each row at a source row's edge is the sharp
// enlargement's row darkened by the scan line's depth and lit again by its
// green, channel by channel, in every layout a window has, at sizes with a
// few pixels past a whole group of four and rows wider than the picture.
#include "host/sdl/look.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

pc::Picture noise(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    pc::Picture p{width, height,
                  std::vector<std::uint8_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)};
    for (auto& b : p.rgb) b = static_cast<std::uint8_t>(random());
    // Full black and full white too, the ends of each sum.
    for (std::size_t i = 0; i < 96 && i < p.rgb.size(); ++i) p.rgb[i] = i < 48 ? 0 : 255;
    return p;
}

// What a scan line does to one sharp pixel, one channel at a time.
std::uint32_t scan_line(std::uint32_t p, host::PixelLayout layout, int y, int in_height, int height) {
    const double at = (y + 0.5) * in_height / height;
    const double edge = std::abs(at - std::floor(at) - 0.5) * 2;
    if (edge < 0.65) return p;
    const auto keep = static_cast<std::uint32_t>(256 - std::lround(150 * (edge - 0.65) / 0.35));
    const std::uint32_t k = keep + (((256 - keep) * ((p >> layout.green_shift) & 0xFF)) >> 9);
    std::uint32_t out = layout.alpha_mask;
    for (int shift : {layout.red_shift, layout.green_shift, layout.blue_shift})
        out |= ((((p >> shift) & 0xFF) * k) >> 8) << shift;
    return out;
}

TEST(CrtLook, IsTheSharpPictureWithItsScanLines) {
    const host::PixelLayout layouts[] = {
        {16, 8, 0, 0},                          // the window's own
        {0, 8, 16, 0xFF000000},                 // red first, with alpha
        {8, 16, 0, 0},                          // green high
        {0, 16, 8, 0xFF000000}, {16, 0, 8, 0},  // green low
    };
    struct Size {
        int in_w, in_h, w, h;
    };
    const Size sizes[] = {
        {320, 200, 960, 720}, {320, 200, 1283, 802}, {640, 400, 1441, 1080}, {320, 200, 7, 400}, {320, 200, 320, 200}};
    const pc::Picture frames[] = {noise(320, 200, 1), noise(640, 400, 2)};
    host::LookScaler crt;
    host::LookScaler sharp;
    for (const host::PixelLayout& layout : layouts)
        for (const Size& s : sizes) {
            const pc::Picture& in = s.in_w == 320 ? frames[0] : frames[1];
            const int stride = s.w + 3;
            const std::size_t pixels = static_cast<std::size_t>(stride) * static_cast<std::size_t>(s.h);
            std::vector<std::uint32_t> got(pixels, 0x12345678u), want(pixels, 0x12345678u);
            crt.scale(host::Look::crt, in, layout, s.w, s.h, got.data(), stride);
            sharp.scale(host::Look::sharp, in, layout, s.w, s.h, want.data(), stride);
            for (int y = 0; y < s.h; ++y)
                for (int x = 0; x < s.w; ++x) {
                    std::uint32_t& p = want[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) +
                                            static_cast<std::size_t>(x)];
                    if (s.h >= 2 * s.in_h) p = scan_line(p, layout, y, s.in_h, s.h);
                }
            int wrong = 0;
            for (std::size_t i = 0; i < pixels && wrong < 3; ++i)
                if (got[i] != want[i]) {
                    ++wrong;
                    ADD_FAILURE() << s.w << "x" << s.h << " green at " << layout.green_shift << ": pixel ("
                                  << i % stride << ", " << i / stride << ") is " << std::hex << got[i] << ", not "
                                  << want[i];
                }
        }
}

}  // namespace
