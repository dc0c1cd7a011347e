#include "host/sdl/look.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#define LOOK_SSE2 1
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
// AVX2 where the processor has it (chosen as the program runs): the same
// sums, eight pixels at a time.
#define LOOK_AVX2 1
#include <immintrin.h>
#endif

namespace host {

namespace {

// One scan line's row, with channels at bits 0, 8 and 16: each channel c
// becomes c * k / 256 with k = keep + (256 - keep) * green / 512, the glow
// by the green, most of a pixel's light; alpha is the layout's own.
std::uint32_t darken_pixel(std::uint32_t p, std::uint32_t keep, int green_shift, std::uint32_t alpha) {
    const std::uint32_t k = keep + (((256 - keep) * ((p >> green_shift) & 0xFF)) >> 9);
    return ((((p & 0xFF00FFu) * k) >> 8) & 0xFF00FFu) | ((((p & 0xFF00u) * k) >> 8) & 0xFF00u) | alpha;
}

#if LOOK_SSE2
// The same sums four pixels at a time in 16-bit lanes: (256 - keep) * green
// is at most 150 * 255 and a channel times k at most 255 * 256, so neither
// leaves its lane. `GreenLane` is the green's byte in a pixel.
template <int GreenLane>
int darken_row_sse2(std::uint32_t* row, int width, std::uint32_t keep, std::uint32_t alpha) {
    constexpr int broadcast = GreenLane * 0x55;  // _MM_SHUFFLE(g, g, g, g)
    const __m128i zero = _mm_setzero_si128();
    const __m128i keep16 = _mm_set1_epi16(static_cast<short>(keep));
    const __m128i lift16 = _mm_set1_epi16(static_cast<short>(256 - keep));
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    const __m128i alpha32 = _mm_set1_epi32(static_cast<int>(alpha));
    const auto darken = [&](__m128i two_pixels) {
        const __m128i green = _mm_shufflehi_epi16(_mm_shufflelo_epi16(two_pixels, broadcast), broadcast);
        const __m128i k = _mm_add_epi16(keep16, _mm_srli_epi16(_mm_mullo_epi16(green, lift16), 9));
        return _mm_srli_epi16(_mm_mullo_epi16(two_pixels, k), 8);
    };
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i lit = _mm_packus_epi16(darken(_mm_unpacklo_epi8(p, zero)), darken(_mm_unpackhi_epi8(p, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_or_si128(_mm_and_si128(lit, colour), alpha32));
    }
    return x;
}
#endif

#if LOOK_AVX2
// As darken_row_sse2, eight pixels at a time: each 128-bit half of a
// register is unpacked, multiplied and packed on its own, as there.
template <int GreenLane>
__attribute__((target("avx2"))) int darken_row_avx2(std::uint32_t* row, int width, std::uint32_t keep,
                                                    std::uint32_t alpha) {
    constexpr int broadcast = GreenLane * 0x55;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i keep16 = _mm256_set1_epi16(static_cast<short>(keep));
    const __m256i lift16 = _mm256_set1_epi16(static_cast<short>(256 - keep));
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i alpha32 = _mm256_set1_epi32(static_cast<int>(alpha));
    const auto darken = [&](__m256i two_pixels) __attribute__((target("avx2"))) {
        const __m256i green = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(two_pixels, broadcast), broadcast);
        const __m256i k = _mm256_add_epi16(keep16, _mm256_srli_epi16(_mm256_mullo_epi16(green, lift16), 9));
        return _mm256_srli_epi16(_mm256_mullo_epi16(two_pixels, k), 8);
    };
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
        const __m256i lit =
            _mm256_packus_epi16(darken(_mm256_unpacklo_epi8(p, zero)), darken(_mm256_unpackhi_epi8(p, zero)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x),
                            _mm256_or_si256(_mm256_and_si256(lit, colour), alpha32));
    }
    return x;
}

bool has_avx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// Darkens a row of the packed layout, eight or four pixels at a time where it can.
void darken_packed_row(std::uint32_t* row, int width, std::uint32_t keep, int green_shift, std::uint32_t alpha) {
    int x = 0;
#if LOOK_AVX2
    if (has_avx2()) {
        switch (green_shift) {
        case 0: x = darken_row_avx2<0>(row, width, keep, alpha); break;
        case 8: x = darken_row_avx2<1>(row, width, keep, alpha); break;
        case 16: x = darken_row_avx2<2>(row, width, keep, alpha); break;
        default: break;
        }
    }
#endif
#if LOOK_SSE2
    switch (green_shift) {
    case 0: x += darken_row_sse2<0>(row + x, width - x, keep, alpha); break;
    case 8: x += darken_row_sse2<1>(row + x, width - x, keep, alpha); break;
    case 16: x += darken_row_sse2<2>(row + x, width - x, keep, alpha); break;
    default: break;
    }
#endif
    for (; x < width; ++x) row[x] = darken_pixel(row[x], keep, green_shift, alpha);
}

}  // namespace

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
            darken_packed_row(row, width, keep, gs, layout.alpha_mask);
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
