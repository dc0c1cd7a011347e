#include "host/sdl/look.h"

#include <algorithm>
#include <cmath>

namespace host {

std::optional<Look> look_named(std::string_view name) {
    if (name == "sharp") return Look::sharp;
    if (name == "crt") return Look::crt;
    if (name == "pixels") return Look::pixels;
    return std::nullopt;
}

std::string_view look_name(Look look) {
    switch (look) {
    case Look::sharp: return "sharp";
    case Look::crt: return "crt";
    case Look::pixels: return "pixels";
    }
    return "sharp";
}

Look next_look(Look look) {
    switch (look) {
    case Look::sharp: return Look::crt;
    case Look::crt: return Look::pixels;
    case Look::pixels: return Look::sharp;
    }
    return Look::sharp;
}

void LookScaler::scale(Look look, const pc::Picture& in, PixelLayout layout, int width, int height, std::uint32_t* out,
                       int stride) {
    if (look == Look::pixels) return nearest(in, layout, width, height, out, stride);
    sharp_.scale(in, layout, width, height, out, stride);
    if (look == Look::crt) darken_gaps(in, layout, width, height, out, stride);
}

void LookScaler::darken_gaps(const pc::Picture& in, PixelLayout layout, int width, int height, std::uint32_t* out,
                             int stride) {
    // Too few target rows a source row: no room for a line between them.
    if (in.height <= 0 || height < 2 * in.height) return;
    const int rs = layout.red_shift, gs = layout.green_shift, bs = layout.blue_shift;
    // Channels at bits 0, 8 and 16 (every layout a window has here): two
    // channels scaled by one multiply, the middle one by another.
    const bool packed = rs + gs + bs == 24 && rs % 8 == 0 && gs % 8 == 0 && bs % 8 == 0 && rs <= 16 && gs <= 16 &&
                        bs <= 16 && rs != gs && gs != bs && rs != bs;
    for (int y = 0; y < height; ++y) {
        // Where in its source row this target row lies: 0 at the middle, 1 at an edge.
        const double at = (y + 0.5) * in.height / height;
        const double edge = std::abs(at - std::floor(at) - 0.5) * 2;
        // A thin line at each edge, in 256ths down to 41%; the rows nearer
        // the middle are the picture as it is (and cost nothing).
        if (edge < 0.65) continue;
        const auto keep = static_cast<std::uint32_t>(256 - std::lround(150 * (edge - 0.65) / 0.35));
        std::uint32_t* row = out + static_cast<std::ptrdiff_t>(y) * stride;
        if (packed) {
            // The glow by the green, most of a pixel's light.
            const std::uint32_t lift = 256 - keep, alpha = layout.alpha_mask;
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = row[x];
                const std::uint32_t k = keep + ((lift * ((p >> gs) & 0xFF)) >> 9);
                row[x] = ((((p & 0xFF00FFu) * k) >> 8) & 0xFF00FFu) | ((((p & 0xFF00u) * k) >> 8) & 0xFF00u) | alpha;
            }
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            const std::uint32_t r = (p >> rs) & 0xFF, g = (p >> gs) & 0xFF, b = (p >> bs) & 0xFF;
            // A bright pixel glows into the gap: its light keeps more of itself.
            const std::uint32_t k = keep + (((256 - keep) * std::max({r, g, b})) >> 9);
            row[x] = ((r * k >> 8) << rs) | ((g * k >> 8) << gs) | ((b * k >> 8) << bs) | layout.alpha_mask;
        }
    }
}

void LookScaler::nearest(const pc::Picture& in, PixelLayout layout, int width, int height, std::uint32_t* out,
                         int stride) {
    if (in.width <= 0 || in.height <= 0) return;
    columns_.resize(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x)
        columns_[static_cast<std::size_t>(x)] = static_cast<int>(static_cast<long long>(x) * in.width / width);
    for (int y = 0; y < height; ++y) {
        const int sy = static_cast<int>(static_cast<long long>(y) * in.height / height);
        std::uint32_t* row = out + static_cast<std::ptrdiff_t>(y) * stride;
        if (y > 0 && sy == static_cast<int>(static_cast<long long>(y - 1) * in.height / height)) {
            std::copy(row - stride, row - stride + width, row);
            continue;
        }
        const std::uint8_t* src = in.rgb.data() + static_cast<std::size_t>(sy) * static_cast<std::size_t>(in.width) * 3;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = src + static_cast<std::size_t>(columns_[static_cast<std::size_t>(x)]) * 3;
            row[x] = (std::uint32_t{p[0]} << layout.red_shift) | (std::uint32_t{p[1]} << layout.green_shift) |
                     (std::uint32_t{p[2]} << layout.blue_shift) | layout.alpha_mask;
        }
    }
}

}  // namespace host
