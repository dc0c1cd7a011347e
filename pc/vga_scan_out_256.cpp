#include "pc/vga_scan_out_256.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PC_VECTOR_SCAN 1
#include <immintrin.h>
#endif

namespace pc {

namespace {

constexpr std::uint32_t plane_size = 0x10000;
constexpr std::uint32_t line_bytes = 80;  // of each plane
constexpr std::uint32_t line_rgb_bytes = 320 * 3;

void scan_line_portable(const std::uint8_t* const planes[4], std::uint32_t line, const ShownColours& colours,
                        std::uint8_t* d) {
    if (line + line_bytes <= plane_size) {
        const std::uint8_t *a0 = planes[0] + line, *a1 = planes[1] + line, *a2 = planes[2] + line,
                           *a3 = planes[3] + line;
        for (std::uint32_t c = 0; c < line_bytes; ++c, d += 12)
            store_4_pixels(d, colours[a0[c]], colours[a1[c]], colours[a2[c]], colours[a3[c]]);
        return;
    }
    for (std::uint32_t c = 0; c < line_bytes; ++c, d += 12) {
        const std::uint32_t a = (line + c) & 0xFFFF;
        store_4_pixels(d, colours[planes[0][a]], colours[planes[1][a]], colours[planes[2][a]], colours[planes[3][a]]);
    }
}

void scan_lines_portable(const std::uint8_t* const planes[4], std::uint32_t start, std::uint32_t pitch, int lines,
                         const ShownColours& colours, std::uint8_t* rgb) {
    for (int y = 0; y < lines; ++y, rgb += line_rgb_bytes)
        scan_line_portable(planes, (start + pitch * static_cast<std::uint32_t>(y)) & 0xFFFF, colours, rgb);
}

void scan_index_line_portable(const std::uint8_t* const planes[4], std::uint32_t line, std::uint8_t* d) {
    for (std::uint32_t c = 0; c < line_bytes; ++c, d += 4) {
        const std::uint32_t a = (line + c) & 0xFFFF;
        const std::uint32_t four = std::uint32_t{planes[0][a]} | std::uint32_t{planes[1][a]} << 8 |
                                   std::uint32_t{planes[2][a]} << 16 | std::uint32_t{planes[3][a]} << 24;
        std::memcpy(d, &four, 4);  // little-endian, as store_4_pixels
    }
}

void scan_index_lines_portable(const std::uint8_t* const planes[4], std::uint32_t start, std::uint32_t pitch, int lines,
                               std::uint8_t* indices) {
    for (int y = 0; y < lines; ++y, indices += 320)
        scan_index_line_portable(planes, (start + pitch * static_cast<std::uint32_t>(y)) & 0xFFFF, indices);
}

#if PC_VECTOR_SCAN

// The permutes' constant operands.
struct VectorConstants {
    // Byte 4i + p of 64 pixels is byte i of plane p's 16, loaded at 16p.
    alignas(64) std::uint8_t interleave[64];
    // Byte j of the k-th 64 bytes of RGB is a component of pixel (64k + j) / 3:
    // red, green or blue as (64k + j) % 3 is 0, 1 or 2.
    alignas(64) std::uint8_t spread[3][64];
    std::uint64_t red[3] = {}, green[3] = {}, blue[3] = {};

    constexpr VectorConstants() : interleave{}, spread{} {
        for (int j = 0; j < 64; ++j) interleave[j] = static_cast<std::uint8_t>(16 * (j % 4) + j / 4);
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 64; ++j) {
                const int byte = 64 * k + j;
                spread[k][j] = static_cast<std::uint8_t>(byte / 3);
                if (byte % 3 == 0) red[k] |= std::uint64_t{1} << j;
                if (byte % 3 == 1) green[k] |= std::uint64_t{1} << j;
                if (byte % 3 == 2) blue[k] |= std::uint64_t{1} << j;
            }
    }
};

constexpr VectorConstants vector_constants;

// One component of a DAC entry for 64 indices: the low 7 bits pick one of
// 128 entries from each half of the table, the top bit picks the half.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i look_up(__m512i indices, __mmask64 upper,
                                                                              const __m512i table[4]) {
    return _mm512_mask_blend_epi8(upper, _mm512_permutex2var_epi8(table[0], indices, table[1]),
                                  _mm512_permutex2var_epi8(table[2], indices, table[3]));
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void scan_lines_vector(const std::uint8_t* const planes[4],
                                                                              std::uint32_t start, std::uint32_t pitch,
                                                                              int lines, const ShownColours& colours,
                                                                              const std::uint8_t (&components)[3][256],
                                                                              std::uint8_t* rgb) {
    __m512i tables[3][4];
    for (int c = 0; c < 3; ++c)
        for (int q = 0; q < 4; ++q) tables[c][q] = _mm512_load_si512(components[c] + 64 * q);
    const VectorConstants& k = vector_constants;
    const __m512i interleave = _mm512_load_si512(k.interleave);
    const __m512i spread[3] = {_mm512_load_si512(k.spread[0]), _mm512_load_si512(k.spread[1]),
                               _mm512_load_si512(k.spread[2])};

    for (int y = 0; y < lines; ++y, rgb += line_rgb_bytes) {
        const std::uint32_t line = (start + pitch * static_cast<std::uint32_t>(y)) & 0xFFFF;
        if (line + line_bytes > plane_size) {
            scan_line_portable(planes, line, colours, rgb);
            continue;
        }
        std::uint8_t* d = rgb;
        for (std::uint32_t c = line; c < line + line_bytes; c += 16, d += 192) {
            __m512i bytes = _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[0] + c)));
            bytes = _mm512_inserti32x4(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[1] + c)), 1);
            bytes = _mm512_inserti32x4(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[2] + c)), 2);
            bytes = _mm512_inserti32x4(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[3] + c)), 3);
            const __m512i indices = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, interleave, bytes);
            const __mmask64 upper = _mm512_movepi8_mask(indices);
            const __m512i red = look_up(indices, upper, tables[0]);
            const __m512i green = look_up(indices, upper, tables[1]);
            const __m512i blue = look_up(indices, upper, tables[2]);
            for (int part = 0; part < 3; ++part) {
                __m512i out = _mm512_maskz_permutexvar_epi8(k.red[part], spread[part], red);
                out = _mm512_mask_permutexvar_epi8(out, k.green[part], spread[part], green);
                out = _mm512_mask_permutexvar_epi8(out, k.blue[part], spread[part], blue);
                _mm512_storeu_si512(d + 64 * part, out);
            }
        }
    }
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void scan_index_lines_vector(const std::uint8_t* const planes[4],
                                                                                    std::uint32_t start,
                                                                                    std::uint32_t pitch, int lines,
                                                                                    std::uint8_t* indices) {
    const __m512i interleave = _mm512_load_si512(vector_constants.interleave);
    for (int y = 0; y < lines; ++y, indices += 320) {
        const std::uint32_t line = (start + pitch * static_cast<std::uint32_t>(y)) & 0xFFFF;
        if (line + line_bytes > plane_size) {
            scan_index_line_portable(planes, line, indices);
            continue;
        }
        std::uint8_t* d = indices;
        for (std::uint32_t c = line; c < line + line_bytes; c += 16, d += 64) {
            __m512i bytes = _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[0] + c)));
            bytes = _mm512_inserti32x4(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[1] + c)), 1);
            bytes = _mm512_inserti32x4(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[2] + c)), 2);
            bytes = _mm512_inserti32x4(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[3] + c)), 3);
            _mm512_storeu_si512(d, _mm512_maskz_permutexvar_epi8(~__mmask64{0}, interleave, bytes));
        }
    }
}

#endif

}  // namespace

ShownColours shown_colours(const std::array<std::uint8_t, 768>& dac) {
    // A 6-bit component widened to 8, rounded; the DAC keeps only 6 bits.
    static constexpr auto widened = [] {
        std::array<std::uint32_t, 64> w{};
        for (std::uint32_t v = 0; v < 64; ++v) w[v] = (v * 255 + 31) / 63;
        return w;
    }();
    ShownColours t{};
    for (std::size_t i = 0; i < 256; ++i)
        t[i] = widened[dac[3 * i] & 63] | widened[dac[3 * i + 1] & 63] << 8 | widened[dac[3 * i + 2] & 63] << 16;
    return t;
}

bool vector_scan_available() {
#if PC_VECTOR_SCAN
    static const bool available =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
    return available;
#else
    return false;
#endif
}

LineScan256::LineScan256(const ShownColours& colours, ScanWay way)
    : colours_(colours), components_{}, vector_(way == ScanWay::fastest && vector_scan_available()) {
    if (!vector_) return;
    for (std::size_t i = 0; i < 256; ++i)
        for (std::size_t c = 0; c < 3; ++c) components_[c][i] = static_cast<std::uint8_t>(colours[i] >> (8 * c));
}

void LineScan256::lines(const std::uint8_t* const planes[4], std::uint32_t start, std::uint32_t pitch, int lines,
                        std::uint8_t* rgb) const {
#if PC_VECTOR_SCAN
    if (vector_) return scan_lines_vector(planes, start, pitch, lines, colours_, components_, rgb);
#endif
    scan_lines_portable(planes, start, pitch, lines, colours_, rgb);
}

void scan_index_lines_256(const std::uint8_t* const planes[4], std::uint32_t start, std::uint32_t pitch, int lines,
                          std::uint8_t* indices, ScanWay way) {
#if PC_VECTOR_SCAN
    if (way == ScanWay::fastest && vector_scan_available())
        return scan_index_lines_vector(planes, start, pitch, lines, indices);
#endif
    (void)way;
    scan_index_lines_portable(planes, start, pitch, lines, indices);
}

}  // namespace pc
