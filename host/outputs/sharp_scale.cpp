/*
 * Turns a picture of RGB bytes into 32-bit pixels at another size. sharp_taps works out, for one
 * axis, which one or two source positions make up each target position, and SharpScaler::scale
 * keeps those tables until a size changes. It then goes down the target rows, taking source rows
 * from cached_row or, failing that, from scale_across. The order matters: the two-row cache relies
 * on source rows being asked for in ascending order.
 */
#include "host/outputs/sharp_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#define SHARP_SCALE_SSE2 1
#include <emmintrin.h>
#endif

namespace host {

namespace {

// a + (b - a) * w / 256 for each 8-bit channel, two channels at a time.
inline std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    // Masking gives each channel 16 bits of room and no sum exceeds 255 * 256, so neighbours never
    // mix. The weights add up to 256, so equal alpha bytes come out unchanged.
    const std::uint32_t v = 256 - w;
    const std::uint32_t lo = ((a & 0x00FF00FF) * v + (b & 0x00FF00FF) * w) >> 8;
    const std::uint32_t hi = (((a >> 8) & 0x00FF00FF) * v + ((b >> 8) & 0x00FF00FF) * w) >> 8;
    return (lo & 0x00FF00FF) | ((hi & 0x00FF00FF) << 8);
}

}  // namespace

// With 2 source and 3 target pixels, k is 2 and the sample points in the enlarged picture are
// about 0.17, 1.5 and 2.83. The taps become source 0 alone, 0 and 1 at weight 128, and source 1
// alone.
std::vector<SharpTap> sharp_taps(int source, int target) {
    std::vector<SharpTap> taps(static_cast<std::size_t>(std::max(0, target)));
    if (source <= 0 || target <= 0) return taps;
    const int k = std::max(1, (target + source - 1) / source);  // the whole multiple
    const double enlarged = static_cast<double>(source) * k;
    for (int x = 0; x < target; ++x) {
        // The linear filter's sample point in the enlarged picture.
        const double e = std::max(0.0, (x + 0.5) * enlarged / target - 0.5);
        const int i = static_cast<int>(e);
        // Dividing by k turns an enlarged position back into a source one; the clamp keeps i + 1
        // from stepping past the last source pixel.
        const int first = std::min(i / k, source - 1);
        const int second = std::min((i + 1) / k, source - 1);
        SharpTap& t = taps[static_cast<std::size_t>(x)];
        t.first = first;
        t.second = second;
        t.weight = first == second ? 0 : static_cast<std::uint32_t>(std::lround((e - i) * 256));
        // Rounding can reach 256, which is all of `second`. Single-pixel taps end with equal
        // indexes and weight 0, so that scale() can recognise repeated rows by comparing taps.
        if (t.weight == 256) t = {second, second, 0};
        if (t.weight == 0) t.second = first;
    }
    return taps;
}

void SharpScaler::scale(const pc::Picture& in, PixelLayout layout, int width, int height, std::uint32_t* out,
                        int stride) {
    if (in.width <= 0 || in.height <= 0 || width <= 0 || height <= 0) return;
    if (in.width != in_w_ || in.height != in_h_ || width != out_w_ || height != out_h_) {
        in_w_ = in.width, in_h_ = in.height, out_w_ = width, out_h_ = height;
        rows_ = sharp_taps(in_h_, out_h_);
        column_first_.clear();
        blended_columns_.clear();
        const std::vector<SharpTap> columns = sharp_taps(in_w_, out_w_);
        for (int x = 0; x < width; ++x) {
            const SharpTap& t = columns[static_cast<std::size_t>(x)];
            column_first_.push_back(t.first);
            if (t.weight != 0) blended_columns_.push_back({x, t.second, t.weight});
        }
        source_row_.resize(static_cast<std::size_t>(in_w_));
        for (ScaledRow& r : scaled_) r.own.resize(static_cast<std::size_t>(width));
    }
    // A new picture: nothing scaled across yet.
    for (ScaledRow& r : scaled_) r.source_row = -1;
    const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::uint32_t* line = out + static_cast<std::ptrdiff_t>(y) * stride;
        const SharpTap& t = rows_[static_cast<std::size_t>(y)];
        if (y > 0 && t == rows_[static_cast<std::size_t>(y - 1)]) {  // a row like the one above
            std::memcpy(line, line - stride, row_bytes);
            continue;
        }
        // For 2 source rows over 3 target rows, row 0 is scaled straight into the output, row 1
        // blends it with source row 1 held in a slot's own buffer, and row 2 copies that buffer.
        if (t.weight == 0) {
            if (const std::uint32_t* done = cached_row(t.first)) std::memcpy(line, done, row_bytes);
            else scale_across(in, layout, t.first, line);
            continue;
        }
        const std::uint32_t* a = cached_row(t.first);
        if (!a) a = scale_across(in, layout, t.first, nullptr);
        const std::uint32_t* b = cached_row(t.second);
        // Source rows ascend, so `a` is the newest cached row here and this call overwrites the
        // other slot, not the one `a` points into.
        if (!b) b = scale_across(in, layout, t.second, nullptr);
        int x = 0;
#if SHARP_SCALE_SSE2
        // The same sums in 16-bit lanes: a channel's a * (256 - w) + b * w
        // is at most 255 * 256, so it never carries into the next.
        const __m128i zero = _mm_setzero_si128();
        const __m128i v = _mm_set1_epi16(static_cast<short>(256 - t.weight));
        const __m128i w = _mm_set1_epi16(static_cast<short>(t.weight));
        for (; x + 4 <= width; x += 4) {
            const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
            const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
            const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pa, zero), v),
                                                            _mm_mullo_epi16(_mm_unpacklo_epi8(pb, zero), w)),
                                              8);
            const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pa, zero), v),
                                                            _mm_mullo_epi16(_mm_unpackhi_epi8(pb, zero), w)),
                                              8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(line + x), _mm_packus_epi16(lo, hi));
        }
#endif
        // Finishes the width % 4 pixels left over, or the whole row without SSE2, with the same
        // arithmetic.
        for (; x < width; ++x) line[x] = blend(a[x], b[x], t.weight);
    }
}

const std::uint32_t* SharpScaler::cached_row(int source_row) const {
    for (const ScaledRow& r : scaled_)
        if (r.source_row == source_row) return r.pixels;
    return nullptr;
}

const std::uint32_t* SharpScaler::scale_across(const pc::Picture& in, PixelLayout layout, int source_row,
                                               std::uint32_t* into) {
    ScaledRow& r = scaled_[older_];
    older_ ^= 1;
    std::uint32_t* d = into ? into : r.own.data();
    r.source_row = source_row;
    // This may point into the output itself, so finished target rows must stay readable and
    // unchanged until scale() returns; the next call forgets both slots first.
    r.pixels = d;
    const std::uint8_t* rgb =
        in.rgb.data() + static_cast<std::size_t>(source_row) * static_cast<std::size_t>(in_w_) * 3;
    for (std::uint32_t& p : source_row_) {
        p = (std::uint32_t{rgb[0]} << layout.red_shift) | (std::uint32_t{rgb[1]} << layout.green_shift) |
            (std::uint32_t{rgb[2]} << layout.blue_shift) | layout.alpha_mask;
        rgb += 3;
    }
    const std::uint32_t* src = source_row_.data();
    const std::int32_t* first = column_first_.data();
    for (std::size_t x = 0; x < column_first_.size(); ++x) d[x] = src[first[x]];
    // Runs after the plain copy because d[c.first] must already hold the first of the two source
    // pixels.
    for (const SharpTap& c : blended_columns_) d[c.first] = blend(d[c.first], src[c.second], c.weight);
    return d;
}

}  // namespace host
