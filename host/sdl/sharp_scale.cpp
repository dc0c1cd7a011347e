/*
 * Resizes a picture by working out, for each axis, which one or two source pixels feed each target
 * pixel, then applying those taps across and down. The taps are kept between calls and rebuilt
 * only when a size changes, while the pixels are converted to the target's layout on every call.
 * Since tables and work buffers live in the scaler, one object must not serve two calls at once.
 */
#include "host/sdl/sharp_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host {

namespace {

// a + (b - a) * w / 256 for each 8-bit channel, two channels at a time.
inline std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    // With w from 0 to 256 the weights add up to 256, so a channel's sum is at most 255 * 256 =
    // 65280. That fits its 16-bit lane, and nothing carries into the neighbouring channel.
    const std::uint32_t v = 256 - w;
    const std::uint32_t lo = ((a & 0x00FF00FF) * v + (b & 0x00FF00FF) * w) >> 8;
    const std::uint32_t hi = (((a >> 8) & 0x00FF00FF) * v + ((b >> 8) & 0x00FF00FF) * w) >> 8;
    return (lo & 0x00FF00FF) | ((hi & 0x00FF00FF) << 8);
}

}  // namespace

std::vector<SharpTap> sharp_taps(int source, int target) {
    std::vector<SharpTap> taps(static_cast<std::size_t>(std::max(0, target)));
    if (source <= 0 || target <= 0) return taps;
    const int k = std::max(1, (target + source - 1) / source);  // the whole multiple
    const double enlarged = static_cast<double>(source) * k;
    for (int x = 0; x < target; ++x) {
        // The linear filter's sample point in the enlarged picture.
        const double e = std::max(0.0, (x + 0.5) * enlarged / target - 0.5);
        // Two pixels to three: k = 2, enlarged = 4. For x = 1, e = 1.5 and i = 1, so first = 0,
        // second = 1 and the weight is 128; x = 0 and x = 2 fall inside one source pixel and get
        // weight 0.
        const int i = static_cast<int>(e);
        const int first = std::min(i / k, source - 1);
        const int second = std::min((i + 1) / k, source - 1);
        SharpTap& t = taps[static_cast<std::size_t>(x)];
        t.first = first;
        t.second = second;
        t.weight = first == second ? 0 : static_cast<std::uint32_t>(std::lround((e - i) * 256));
        // A fraction that rounds up to 256 is wholly the second pixel. Folding it, and weight 0,
        // into first == second makes equal results compare equal, which scale needs to spot
        // repeated rows.
        if (t.weight == 256) t = {second, second, 0};
        if (t.weight == 0) t.second = first;
    }
    return taps;
}

void SharpScaler::scale(const pc::Picture& in, PixelLayout layout, int width, int height, std::uint32_t* out, int stride) {
    if (in.width <= 0 || in.height <= 0 || width <= 0 || height <= 0) return;
    if (in.width != in_w_ || in.height != in_h_ || width != out_w_ || height != out_h_) {
        in_w_ = in.width, in_h_ = in.height, out_w_ = width, out_h_ = height;
        columns_ = sharp_taps(in_w_, out_w_);
        rows_ = sharp_taps(in_h_, out_h_);
        first_row_.resize(static_cast<std::size_t>(width));
        second_row_.resize(static_cast<std::size_t>(width));
    }
    source_.resize(static_cast<std::size_t>(in.width) * static_cast<std::size_t>(in.height));
    // Three bytes are read for each pixel, so in.rgb must hold width * height * 3 of them.
    const std::uint8_t* rgb = in.rgb.data();
    for (std::uint32_t& p : source_) {
        p = (std::uint32_t{rgb[0]} << layout.red_shift) | (std::uint32_t{rgb[1]} << layout.green_shift) |
            (std::uint32_t{rgb[2]} << layout.blue_shift) | layout.alpha_mask;
        rgb += 3;
    }
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::uint32_t* line = out + static_cast<std::ptrdiff_t>(y) * stride;
        const SharpTap& t = rows_[static_cast<std::size_t>(y)];
        // The copy reads back the row just written, so out must be readable memory.
        if (y > 0 && t == rows_[static_cast<std::size_t>(y - 1)]) {  // a row like the one above
            std::memcpy(line, line - stride, row_bytes);
        } else if (t.weight == 0) {
            scale_row(t.first, line);
        } else {
            scale_row(t.first, first_row_.data());
            scale_row(t.second, second_row_.data());
            for (int x = 0; x < width; ++x) line[x] = blend(first_row_[static_cast<std::size_t>(x)], second_row_[static_cast<std::size_t>(x)], t.weight);
        }
    }
}

void SharpScaler::scale_row(int source_row, std::uint32_t* out) const {
    const std::uint32_t* src = source_.data() + static_cast<std::size_t>(source_row) * static_cast<std::size_t>(in_w_);
    for (std::size_t x = 0; x < columns_.size(); ++x) {
        const SharpTap& t = columns_[x];
        out[x] = t.weight == 0 ? src[t.first] : blend(src[t.first], src[t.second], t.weight);
    }
}

}  // namespace host
