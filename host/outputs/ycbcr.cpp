/*
 * Converts pictures to Y, Cb and Cr planes by two routes. convert() takes RGB pixels and looks
 * each colour up through ColourLookup, whose cache lives in the converter and so carries over from
 * frame to frame. convert_doubled() takes one-byte colour indices, builds a table of all 256
 * colours for the call and uses no converter state. It then hands the work to an AVX-512 routine
 * or a portable one, which write the same bytes.
 */
#include "host/outputs/ycbcr.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Set only where the compiler accepts per-function targets and the AVX-512 intrinsics; elsewhere
// the name is undefined, counts as 0 in #if, and the portable routine does all the work.
#define YCBCR_VECTOR 1
#include <immintrin.h>
#endif

namespace host {

namespace {

static_assert(std::endian::native == std::endian::little, "the packed stores assume a little-endian host");

// A doubled pixel's two bytes in one store.
inline void store_pair(std::uint8_t* to, std::uint8_t v) {
    // Multiplying by 0x0101 repeats the byte: 0x5A becomes 0x5A5A.
    const auto pair = static_cast<std::uint16_t>(v * 0x0101);
    // memcpy makes the two-byte store valid at any address, aligned or not.
    std::memcpy(to, &pair, 2);
}

// The added 2 rounds to the nearest value: 1, 2, 2, 2 sum to 7, and (7 + 2) >> 2 is 2 where plain
// truncation would give 1.
inline std::uint8_t mean4(int a, int b, int c, int d) { return static_cast<std::uint8_t>((a + b + c + d + 2) >> 2); }

}  // namespace

// The converter's cache, through a local pointer: the byte stores into the
// planes cannot then make the compiler read it again.
class ColourLookup {
public:
    explicit ColourLookup(YCbCrConverter& converter) : cache_(converter.cache_.data()) {}
    YCbCr operator()(const std::uint8_t* rgb) {
        // Bit 24 keeps black apart from an unused entry: black's key is 0x1000000, while empty
        // entries and the initial last_key_ hold 0.
        const std::uint32_t key =
            std::uint32_t{rgb[0]} | std::uint32_t{rgb[1]} << 8 | std::uint32_t{rgb[2]} << 16 | 1u << 24;
        if (key == last_key_) return last_;  // runs of one colour are the common case
        last_key_ = key;
        // The top 10 bits of the 32-bit product choose one of 1024 slots. Each colour has a single
        // slot, so two colours that share one replace each other; the full key is compared next,
        // and a collision costs a recalculation but never gives a wrong colour.
        YCbCrConverter::Entry& e = cache_[(key * 0x9E3779B1u) >> (32 - YCbCrConverter::cache_bits)];
        if (e.key != key) e = {key, ycbcr_of(rgb[0], rgb[1], rgb[2])};
        last_ = e.value;
        return last_;
    }

private:
    YCbCrConverter::Entry* cache_;
    std::uint32_t last_key_ = 0;
    YCbCr last_{};
};

// Any factor other than 2 is treated as 1. The caller's planes must have room for the scaled
// picture, and the source rows are taken as packed, three bytes a pixel with no padding.
void YCbCrConverter::convert(const pc::Picture& in, int factor, Chroma chroma, const PlanesOut& out) {
    const int w = in.width, h = in.height;
    const std::uint8_t* rgb = in.rgb.data();
    const std::size_t in_pitch = std::size_t(w) * 3;
    ColourLookup lookup(*this);
    if (factor == 2) {
        for (int sy = 0; sy < h; ++sy) {
            const std::uint8_t* p = rgb + sy * in_pitch;
            std::uint8_t* y = out.y + std::ptrdiff_t(2 * sy) * out.y_pitch;
            if (chroma == Chroma::full) {
                std::uint8_t* cb = out.cb + std::ptrdiff_t(2 * sy) * out.chroma_pitch;
                std::uint8_t* cr = out.cr + std::ptrdiff_t(2 * sy) * out.chroma_pitch;
                for (int sx = 0; sx < w; ++sx, p += 3) {
                    const YCbCr v = lookup(p);
                    store_pair(y + 2 * sx, v.y);
                    store_pair(cb + 2 * sx, v.cb);
                    store_pair(cr + 2 * sx, v.cr);
                }
                // The lower line of each doubled pair is a copy of the finished upper one, so
                // every source pixel is looked up once.
                std::memcpy(cb + out.chroma_pitch, cb, std::size_t(2 * w));
                std::memcpy(cr + out.chroma_pitch, cr, std::size_t(2 * w));
            } else {
                // At double size a 2x2 output block is one source pixel, so the chroma planes have
                // the source's own width and height and need no averaging.
                std::uint8_t* cb = out.cb + std::ptrdiff_t(sy) * out.chroma_pitch;
                std::uint8_t* cr = out.cr + std::ptrdiff_t(sy) * out.chroma_pitch;
                for (int sx = 0; sx < w; ++sx, p += 3) {
                    const YCbCr v = lookup(p);
                    store_pair(y + 2 * sx, v.y);
                    cb[sx] = v.cb;
                    cr[sx] = v.cr;
                }
            }
            std::memcpy(y + out.y_pitch, y, std::size_t(2 * w));
        }
        return;
    }
    if (chroma == Chroma::full) {
        for (int sy = 0; sy < h; ++sy) {
            const std::uint8_t* p = rgb + sy * in_pitch;
            std::uint8_t* y = out.y + std::ptrdiff_t(sy) * out.y_pitch;
            std::uint8_t* cb = out.cb + std::ptrdiff_t(sy) * out.chroma_pitch;
            std::uint8_t* cr = out.cr + std::ptrdiff_t(sy) * out.chroma_pitch;
            for (int sx = 0; sx < w; ++sx, p += 3) {
                const YCbCr v = lookup(p);
                y[sx] = v.y;
                cb[sx] = v.cb;
                cr[sx] = v.cr;
            }
        }
        return;
    }
    // Rows and columns are taken in pairs, and an odd last one is not written: with 5 rows, only 0
    // to 3 are converted. This is why the size must be even.
    for (int sy = 0; sy + 1 < h; sy += 2) {
        const std::uint8_t* p0 = rgb + sy * in_pitch;
        const std::uint8_t* p1 = p0 + in_pitch;
        std::uint8_t* y0 = out.y + std::ptrdiff_t(sy) * out.y_pitch;
        std::uint8_t* y1 = y0 + out.y_pitch;
        std::uint8_t* cb = out.cb + std::ptrdiff_t(sy / 2) * out.chroma_pitch;
        std::uint8_t* cr = out.cr + std::ptrdiff_t(sy / 2) * out.chroma_pitch;
        for (int sx = 0; sx + 1 < w; sx += 2, p0 += 6, p1 += 6) {
            // One 2x2 block: a and b are side by side on the upper row, c and d below them. Each
            // keeps its own Y, and the four share one Cb and one Cr.
            const YCbCr a = lookup(p0), b = lookup(p0 + 3), c = lookup(p1), d = lookup(p1 + 3);
            y0[sx] = a.y;
            y0[sx + 1] = b.y;
            y1[sx] = c.y;
            y1[sx + 1] = d.y;
            cb[sx / 2] = mean4(a.cb, b.cb, c.cb, d.cb);
            cr[sx / 2] = mean4(a.cr, b.cr, c.cr, d.cr);
        }
    }
}

namespace {

// Each entry's value twice over, for a doubled pixel in one 16-bit lane.
struct DoubledTables {
    std::uint16_t pairs[3][256];  // Y, Cb, Cr
    explicit DoubledTables(const pc::ShownColours& colours) {
        for (int i = 0; i < 256; ++i) {
            // The colour is packed with red in the low byte, then green, then blue.
            const std::uint32_t c = colours[static_cast<std::size_t>(i)];
            const YCbCr v = ycbcr_of(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
            pairs[0][i] = static_cast<std::uint16_t>(v.y * 0x0101);
            pairs[1][i] = static_cast<std::uint16_t>(v.cb * 0x0101);
            pairs[2][i] = static_cast<std::uint16_t>(v.cr * 0x0101);
        }
    }
};

// Each index row is read three times, once for each plane, so that a plane's line is written in
// one run and then copied to the line below.
void convert_doubled_portable(const std::uint8_t* indices, int width, int height, const DoubledTables& tables,
                              std::uint8_t* const bases[3], const int pitches[3]) {
    const std::size_t row_bytes = std::size_t(2 * width);
    for (int sy = 0; sy < height; ++sy) {
        const std::uint8_t* row = indices + std::ptrdiff_t(sy) * width;
        for (int plane = 0; plane < 3; ++plane) {
            const std::uint16_t* pair = tables.pairs[plane];
            std::uint8_t* d = bases[plane] + std::ptrdiff_t(2 * sy) * pitches[plane];
            for (int sx = 0; sx < width; ++sx) std::memcpy(d + 2 * sx, &pair[row[sx]], 2);
            std::memcpy(d + pitches[plane], d, row_bytes);
        }
    }
}

#if YCBCR_VECTOR
// 64 entries at a time: a byte permute across each plane's 256-byte table
// (the low 7 bits pick one of 128 entries of each half, the top bit the
// half), then two permutes that double each byte, stored into both rows.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void convert_doubled_vector(const std::uint8_t* indices,
                                                                                   int width, int height,
                                                                                   const DoubledTables& tables,
                                                                                   std::uint8_t* const bases[3],
                                                                                   const int pitches[3]) {
    // The aligned loads below need these arrays on 64-byte boundaries.
    alignas(64) std::uint8_t bytes[3][256];
    alignas(64) std::uint8_t doubling[2][64];
    // Both bytes of a pair are equal, so the low one is the plain value; the permutes do the
    // doubling themselves.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) bytes[c][i] = static_cast<std::uint8_t>(tables.pairs[c][i]);
    // The first pattern reads 0, 0, 1, 1 up to 31, 31 and the second 32, 32 up to 63, 63, which
    // spreads 64 values over two registers.
    for (int j = 0; j < 64; ++j) {
        doubling[0][j] = static_cast<std::uint8_t>(j / 2);
        doubling[1][j] = static_cast<std::uint8_t>(32 + j / 2);
    }
    __m512i table[3][4];
    for (int c = 0; c < 3; ++c)
        for (int q = 0; q < 4; ++q) table[c][q] = _mm512_load_si512(bytes[c] + 64 * q);
    const __m512i low_half = _mm512_load_si512(doubling[0]), high_half = _mm512_load_si512(doubling[1]);
    const __mmask64 all = ~__mmask64{0};
    for (int sy = 0; sy < height; ++sy) {
        const std::uint8_t* row = indices + std::ptrdiff_t(sy) * width;
        int sx = 0;
        // Only whole groups of 64 pixels go this way, so nothing is read or written past the row:
        // a width of 100 takes one group here and leaves 36 pixels to the loop after it.
        for (; sx + 64 <= width; sx += 64) {
            const __m512i at = _mm512_loadu_si512(row + sx);
            const __mmask64 upper = _mm512_movepi8_mask(at);
            for (int c = 0; c < 3; ++c) {
                // Both halves are looked up and the mask picks one. Index 200 has its top bit set
                // and low bits 72, which is byte 8 of the fourth quarter, entry 192 + 8.
                const __m512i v = _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(table[c][0], at, table[c][1]),
                                                         _mm512_permutex2var_epi8(table[c][2], at, table[c][3]));
                const __m512i lo = _mm512_maskz_permutexvar_epi8(all, low_half, v);
                const __m512i hi = _mm512_maskz_permutexvar_epi8(all, high_half, v);
                std::uint8_t* d = bases[c] + std::ptrdiff_t(2 * sy) * pitches[c] + 2 * sx;
                // Unaligned stores let the planes start at any address and have any pitch. The 64
                // pixels fill 128 bytes on each of two lines.
                _mm512_storeu_si512(d, lo);
                _mm512_storeu_si512(d + 64, hi);
                _mm512_storeu_si512(d + pitches[c], lo);
                _mm512_storeu_si512(d + pitches[c] + 64, hi);
            }
        }
        // The pixels left over are doubled one at a time from the same tables, so the bytes match
        // the portable routine's.
        for (; sx < width; ++sx)
            for (int c = 0; c < 3; ++c) {
                std::uint8_t* d = bases[c] + std::ptrdiff_t(2 * sy) * pitches[c] + 2 * sx;
                std::memcpy(d, &tables.pairs[c][row[sx]], 2);
                std::memcpy(d + pitches[c], d, 2);
            }
    }
}

// Must be asked before convert_doubled_vector is called, since its instructions fault on a CPU
// without them. The static keeps the answer after the first call.
bool vector_way_available() {
    static const bool available =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
    return available;
}
#endif

}  // namespace

void YCbCrConverter::convert_doubled(const std::uint8_t* indices, int width, int height,
                                     const pc::ShownColours& colours, const PlanesOut& out, Way way) {
    const DoubledTables tables(colours);
    std::uint8_t* const bases[3] = {out.y, out.cb, out.cr};
    const int pitches[3] = {out.y_pitch, out.chroma_pitch, out.chroma_pitch};
#if YCBCR_VECTOR
    if (way == Way::fastest && vector_way_available())
        return convert_doubled_vector(indices, width, height, tables, bases, pitches);
#endif
    (void)way;
    convert_doubled_portable(indices, width, height, tables, bases, pitches);
}

}  // namespace host
