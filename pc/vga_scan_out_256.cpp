#include "pc/vga_scan_out_256.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The target attributes and the CPU check used below are GCC and Clang extensions. Where this
// stays undefined, #if reads it as 0 and only the portable path is built.
#define PC_VECTOR_SCAN 1
#include <immintrin.h>
#endif

namespace pc {

namespace {

constexpr std::uint32_t plane_size = 0x10000;
// Four planes of 80 bytes make the 320 pixels of a line.
constexpr std::uint32_t line_bytes = 80;  // of each plane
constexpr std::uint32_t line_rgb_bytes = 320 * 3;

// Expects line already reduced to 0..FFFFh, as its callers do; a larger value would fail the test
// below and be wrapped column by column.
void scan_line_portable(const std::uint8_t* const planes[4], std::uint32_t line, const ShownColours& colours,
                        std::uint8_t* d) {
    // A line at FFB0h ends exactly at 10000h and still takes this path, which needs no masking per
    // column.
    if (line + line_bytes <= plane_size) {
        const std::uint8_t *a0 = planes[0] + line, *a1 = planes[1] + line, *a2 = planes[2] + line,
                           *a3 = planes[3] + line;
        for (std::uint32_t c = 0; c < line_bytes; ++c, d += 12)
            store_4_pixels(d, colours[a0[c]], colours[a1[c]], colours[a2[c]], colours[a3[c]]);
        return;
    }
    // Here the line crosses the end of the planes, so each column is masked: the byte after FFFFh
    // is byte 0.
    for (std::uint32_t c = 0; c < line_bytes; ++c, d += 12) {
        const std::uint32_t a = (line + c) & 0xFFFF;
        store_4_pixels(d, colours[planes[0][a]], colours[planes[1][a]], colours[planes[2][a]], colours[planes[3][a]]);
    }
}

void scan_lines_portable(const std::uint8_t* const planes[4], std::uint32_t start, std::uint32_t pitch, int lines,
                         const ShownColours& colours, std::uint8_t* rgb) {
    // Unsigned overflow is harmless here, since 2^32 is a multiple of 64 KB and the mask keeps
    // only the low 16 bits.
    for (int y = 0; y < lines; ++y, rgb += line_rgb_bytes)
        scan_line_portable(planes, (start + pitch * static_cast<std::uint32_t>(y)) & 0xFFFF, colours, rgb);
}

void scan_index_line_portable(const std::uint8_t* const planes[4], std::uint32_t line, std::uint8_t* d) {
    for (std::uint32_t c = 0; c < line_bytes; ++c, d += 4) {
        const std::uint32_t a = (line + c) & 0xFFFF;
        // Plane 0 goes into the low byte, so that it lands first in memory as the leftmost of the
        // four pixels.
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

// The CRC-32 by tables, a block of 8 pixels (24 bytes of RGB) at a time,
// with no RGB made. The CRC register moved on over a block is linear in the
// register and in the block's bytes: each byte's share is an entry of the
// table of its place in the block (the rest of the block's advance folded
// in), the register's four bytes adding at the first four places. A
// colour's three bytes at a pixel's place are then one entry of that
// place's table of colours, made for each frame from its DAC.
class CrcBlockTables {
public:
    static constexpr int block_bytes = 24;

    static const CrcBlockTables& get() {
        static const CrcBlockTables tables;
        return tables;
    }
    // Entry b: the register after a block all zero but byte `place`, b,
    // from a register of zero.
    const std::array<std::uint32_t, 256>& at(int place) const { return at_[static_cast<std::size_t>(place)]; }

private:
    CrcBlockTables() {
        std::array<std::uint32_t, 256> byte_table{};
        for (std::uint32_t b = 0; b < 256; ++b) {
            std::uint32_t c = b;
            for (int i = 0; i < 8; ++i) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            byte_table[b] = c;
        }
        for (std::size_t b = 0; b < 256; ++b) at_[block_bytes - 1][b] = byte_table[b];
        for (std::size_t place = block_bytes - 1; place-- > 0;)
            for (std::size_t b = 0; b < 256; ++b) {
                const std::uint32_t later = at_[place + 1][b];
                at_[place][b] = byte_table[later & 0xFF] ^ (later >> 8);
            }
    }
    // Made when first asked for, not stored in the program.
    std::array<std::array<std::uint32_t, 256>, block_bytes> at_;
};

// a * b mod P, both bit-reflected (x^0 at bit 31).
constexpr std::uint32_t reflected_product_mod(std::uint32_t a, std::uint32_t b) {
    std::uint32_t product = 0;
    for (std::uint32_t bit = 1u << 31; bit != 0; bit >>= 1) {
        if (a & bit) product ^= b;
        b = (b & 1) ? (b >> 1) ^ 0xEDB88320u : b >> 1;
    }
    return product;
}

// The CRC register moved on over `bytes` zero bytes: times x^(8 bytes) mod P.
constexpr std::uint32_t crc_register_moved_on(std::uint32_t r, std::uint64_t bytes) {
    std::uint32_t power = 1u << 23;  // x^8
    for (; bytes != 0; bytes >>= 1, power = reflected_product_mod(power, power))
        if (bytes & 1) r = reflected_product_mod(r, power);
    return r;
}

std::uint32_t crc_of_lines_by_tables(const std::uint8_t* const planes[4], std::uint32_t start, std::uint32_t pitch,
                                     int lines, const ShownColours& colours) {
    const CrcBlockTables& blocks = CrcBlockTables::get();
    std::array<std::array<std::uint32_t, 256>, 8> pixel_at;
    for (int j = 0; j < 8; ++j)
        for (std::size_t i = 0; i < 256; ++i) {
            const std::uint32_t c = colours[i];
            pixel_at[static_cast<std::size_t>(j)][i] =
                blocks.at(3 * j)[c & 0xFF] ^ blocks.at(3 * j + 1)[(c >> 8) & 0xFF] ^ blocks.at(3 * j + 2)[c >> 16];
        }
    const std::array<std::uint32_t, 256>* const register_at[4] = {&blocks.at(0), &blocks.at(1), &blocks.at(2),
                                                                  &blocks.at(3)};
    // A block: the register's share, then pixels 4m to 4m + 7, the first
    // four at plane offset c, the others at the next.
    const auto block = [&](std::uint32_t r, const std::uint8_t* a, const std::uint8_t* b) {
        return (*register_at[0])[r & 0xFF] ^ (*register_at[1])[(r >> 8) & 0xFF] ^ (*register_at[2])[(r >> 16) & 0xFF] ^
               (*register_at[3])[r >> 24] ^ pixel_at[0][a[0]] ^ pixel_at[1][a[1]] ^ pixel_at[2][a[2]] ^
               pixel_at[3][a[3]] ^ pixel_at[4][b[0]] ^ pixel_at[5][b[1]] ^ pixel_at[6][b[2]] ^ pixel_at[7][b[3]];
    };
    // The register moved on over line y's blocks.
    const auto line_on = [&](std::uint32_t r, int y, std::uint32_t c) {
        const std::uint32_t line = (start + pitch * static_cast<std::uint32_t>(y)) & 0xFFFF;
        const std::uint32_t at = (line + c) & 0xFFFF, next = (line + c + 1) & 0xFFFF;
        const std::uint8_t a[4] = {planes[0][at], planes[1][at], planes[2][at], planes[3][at]};
        const std::uint8_t b[4] = {planes[0][next], planes[1][next], planes[2][next], planes[3][next]};
        return block(r, a, b);
    };
    // Two runs side by side, each waiting on its own register: the first
    // half of the lines from the CRC's start, the second from zero. The
    // first's register is then moved on over the second's bytes and the
    // two added (the register is linear in where it starts).
    const int first = lines / 2;
    std::uint32_t r = 0xFFFFFFFF, later = 0;
    for (int y = 0; y < first; ++y)
        for (std::uint32_t c = 0; c < line_bytes; c += 2) {
            r = line_on(r, y, c);
            later = line_on(later, first + y, c);
        }
    if (lines > 2 * first)
        for (std::uint32_t c = 0; c < line_bytes; c += 2) later = line_on(later, lines - 1, c);
    const auto second_bytes = static_cast<std::uint64_t>(lines - first) * line_rgb_bytes;
    return ~(crc_register_moved_on(r, second_bytes) ^ later);
}

#if PC_VECTOR_SCAN

// The permutes' constant operands.
struct VectorConstants {
    // Byte 4i + p of 64 pixels is byte i of plane p's 16, loaded at 16p.
    alignas(64) std::uint8_t interleave[64];
    // Byte j of the k-th 64 bytes of RGB is a component of pixel (64k + j) / 3:
    // red, green or blue as (64k + j) % 3 is 0, 1 or 2. A red or green byte
    // is taken from the reds and greens side by side (green at 64 + pixel),
    // a blue one from the blues.
    alignas(64) std::uint8_t red_green[3][64];
    alignas(64) std::uint8_t spread[3][64];
    std::uint64_t red_or_green[3] = {}, blue[3] = {};

    constexpr VectorConstants() : interleave{}, red_green{}, spread{} {
        for (int j = 0; j < 64; ++j) interleave[j] = static_cast<std::uint8_t>(16 * (j % 4) + j / 4);
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 64; ++j) {
                const int byte = 64 * k + j;
                spread[k][j] = static_cast<std::uint8_t>(byte / 3);
                red_green[k][j] = static_cast<std::uint8_t>(byte / 3 + (byte % 3 == 1 ? 64 : 0));
                if (byte % 3 != 2) red_or_green[k] |= std::uint64_t{1} << j;
                else blue[k] |= std::uint64_t{1} << j;
            }
    }
};

constexpr VectorConstants vector_constants;

#define PC_VECTOR_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#define PC_FOLD_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi,vpclmulqdq,pclmul,sse4.1")))

// One component of a DAC entry for 64 indices: the low 7 bits pick one of
// 128 entries from each half of the table, the top bit picks the half. The
// indices below 128 are looked up in the lower half first, the others left
// as they are for the upper half to look up.
PC_VECTOR_TARGET inline __m512i look_up(__m512i indices, __mmask64 upper, const __m512i table[4]) {
    const __m512i lower = _mm512_mask2_permutex2var_epi8(table[0], indices, ~upper, table[1]);
    return _mm512_mask2_permutex2var_epi8(table[2], lower, upper, table[3]);
}

// What the vector way keeps in registers for a frame: the colour tables
// and the permutes' operands.
struct ScanRegisters {
    __m512i tables[3][4];
    __m512i interleave, spread[3], red_green[3];
};

PC_VECTOR_TARGET inline void load_registers(ScanRegisters& r, const std::uint8_t (&components)[3][256]) {
    for (int c = 0; c < 3; ++c)
        for (int q = 0; q < 4; ++q) r.tables[c][q] = _mm512_load_si512(components[c] + 64 * q);
    const VectorConstants& k = vector_constants;
    r.interleave = _mm512_load_si512(k.interleave);
    for (int part = 0; part < 3; ++part) {
        r.spread[part] = _mm512_load_si512(k.spread[part]);
        r.red_green[part] = _mm512_load_si512(k.red_green[part]);
    }
}

// The 192 bytes of RGB of the 64 pixels at plane offset c (16 of each
// plane), as three vectors in order.
PC_VECTOR_TARGET inline void scan_64_pixels(const ScanRegisters& r, const std::uint8_t* const planes[4],
                                            std::uint32_t c, __m512i out[3]) {
    __m512i bytes = _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[0] + c)));
    bytes = _mm512_inserti32x4(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[1] + c)), 1);
    bytes = _mm512_inserti32x4(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[2] + c)), 2);
    bytes = _mm512_inserti32x4(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[3] + c)), 3);
    const __m512i indices = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, r.interleave, bytes);
    const __mmask64 upper = _mm512_movepi8_mask(indices);
    const __m512i red = look_up(indices, upper, r.tables[0]);
    const __m512i green = look_up(indices, upper, r.tables[1]);
    const __m512i blue = look_up(indices, upper, r.tables[2]);
    const VectorConstants& k = vector_constants;
    for (int part = 0; part < 3; ++part) {
        out[part] = _mm512_maskz_permutex2var_epi8(k.red_or_green[part], red, r.red_green[part], green);
        out[part] = _mm512_mask_permutexvar_epi8(out[part], k.blue[part], r.spread[part], blue);
    }
}

PC_VECTOR_TARGET void scan_lines_vector(const std::uint8_t* const planes[4], std::uint32_t start, std::uint32_t pitch,
                                        int lines, const ShownColours& colours,
                                        const std::uint8_t (&components)[3][256], std::uint8_t* rgb) {
    ScanRegisters r;
    load_registers(r, components);
    for (int y = 0; y < lines; ++y, rgb += line_rgb_bytes) {
        const std::uint32_t line = (start + pitch * static_cast<std::uint32_t>(y)) & 0xFFFF;
        if (line + line_bytes > plane_size) {
            scan_line_portable(planes, line, colours, rgb);
            continue;
        }
        std::uint8_t* d = rgb;
        for (std::uint32_t c = line; c < line + line_bytes; c += 16, d += 192) {
            __m512i out[3];
            scan_64_pixels(r, planes, c, out);
            for (int part = 0; part < 3; ++part) _mm512_storeu_si512(d + 64 * part, out[part]);
        }
    }
}

// The CRC-32 folded as the pixels are made. The RGB is a stream of 64-byte
// vectors, each 128-bit lane a polynomial over GF(2) (bit-reflected, as
// zlib's CRC-32 is); three running sums take every third vector, each moved
// on by the 1536 bits to its next with carry-less multiplies and the new
// vector added. At the end the sums are moved on to the last vector and its
// lanes to its last, which leaves 16 bytes with the whole stream's CRC:
// those go through the byte table.

// x^n mod P (P the CRC-32 polynomial, x^32 + 04C11DB7h), bit i the
// coefficient of x^i.
constexpr std::uint32_t x_power_mod(unsigned n) {
    std::uint64_t r = 1;
    for (unsigned i = 0; i < n; ++i) {
        r <<= 1;
        if (r & (std::uint64_t{1} << 32)) r ^= 0x104C11DB7;
    }
    return static_cast<std::uint32_t>(r);
}

// A polynomial of degree below 32 as a bit-reflected 64-bit operand of a
// carry-less multiply (x^i at bit 63 - i).
constexpr std::uint64_t reflected_64(std::uint32_t p) {
    std::uint64_t r = 0;
    for (int i = 0; i < 32; ++i)
        if ((p >> i) & 1) r |= std::uint64_t{1} << (63 - i);
    return r;
}

// The multipliers that move a 128-bit lane on by `bits`: its first 64 bits
// times x^(bits + 64), its last times x^bits, each one less for the
// reflected product's shift by one.
struct Fold {
    std::uint64_t first, last;
    constexpr explicit Fold(unsigned bits)
        : first(reflected_64(x_power_mod(bits + 63))), last(reflected_64(x_power_mod(bits - 1))) {}
};

constexpr Fold fold_1536{1536}, fold_512{512}, fold_384{384}, fold_256{256}, fold_128{128};

// The byte table of the reflected CRC-32.
constexpr std::array<std::uint32_t, 256> crc_table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t c = b;
        for (int i = 0; i < 8; ++i) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[b] = c;
    }
    return t;
}();

PC_FOLD_TARGET inline __m512i fold_on(__m512i sum, __m512i by, __m512i next) {
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(sum, by, 0x00), _mm512_clmulepi64_epi128(sum, by, 0x11),
                                     next, 0x96);
}

PC_FOLD_TARGET inline __m128i fold_lane_on(__m128i lane, const Fold& by, __m128i next) {
    const __m128i k = _mm_set_epi64x(static_cast<long long>(by.last), static_cast<long long>(by.first));
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(lane, k, 0x00), _mm_clmulepi64_si128(lane, k, 0x11)), next);
}

PC_FOLD_TARGET inline __m512i broadcast(const Fold& by) {
    return _mm512_set_epi64(static_cast<long long>(by.last), static_cast<long long>(by.first),
                            static_cast<long long>(by.last), static_cast<long long>(by.first),
                            static_cast<long long>(by.last), static_cast<long long>(by.first),
                            static_cast<long long>(by.last), static_cast<long long>(by.first));
}

// Three more vectors of the stream into the sums.
PC_FOLD_TARGET inline void add_vectors(__m512i (&sums)[3], bool& first, __m512i by_1536, const __m512i (&out)[3]) {
    for (int part = 0; part < 3; ++part)
        sums[part] = first ? _mm512_xor_si512(sums[part], out[part]) : fold_on(sums[part], by_1536, out[part]);
    first = false;
}

PC_FOLD_TARGET std::uint32_t crc_of_lines_vector(const std::uint8_t* const planes[4], std::uint32_t start,
                                                 std::uint32_t pitch, int lines, const ShownColours& colours,
                                                 const std::uint8_t (&components)[3][256]) {
    ScanRegisters r;
    load_registers(r, components);
    const __m512i by_1536 = broadcast(fold_1536);
    // The CRC's starting value of all ones is the same as its first 32 bits inverted.
    __m512i sums[3] = {_mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1), _mm512_setzero_si512(),
                       _mm512_setzero_si512()};
    bool first = true;
    alignas(64) std::uint8_t wrapped[line_rgb_bytes];
    for (int y = 0; y < lines; ++y) {
        const std::uint32_t line = (start + pitch * static_cast<std::uint32_t>(y)) & 0xFFFF;
        if (line + line_bytes > plane_size) {
            scan_line_portable(planes, line, colours, wrapped);
            for (std::uint32_t at = 0; at < line_rgb_bytes; at += 192) {
                const __m512i out[3] = {_mm512_load_si512(wrapped + at), _mm512_load_si512(wrapped + at + 64),
                                        _mm512_load_si512(wrapped + at + 128)};
                add_vectors(sums, first, by_1536, out);
            }
            continue;
        }
        for (std::uint32_t c = line; c < line + line_bytes; c += 16) {
            __m512i out[3];
            scan_64_pixels(r, planes, c, out);
            add_vectors(sums, first, by_1536, out);
        }
    }
    // The three sums onto the last vector, its four lanes onto the last lane.
    const __m512i by_512 = broadcast(fold_512);
    const __m512i last = fold_on(fold_on(sums[0], by_512, sums[1]), by_512, sums[2]);
    alignas(64) std::uint8_t bytes[64];
    _mm512_store_si512(bytes, last);
    const auto lane_at = [&bytes](int i) { return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i)); };
    __m128i lane = lane_at(3);
    lane = fold_lane_on(lane_at(0), fold_384, lane);
    lane = fold_lane_on(lane_at(1), fold_256, lane);
    lane = fold_lane_on(lane_at(2), fold_128, lane);
    _mm_store_si128(reinterpret_cast<__m128i*>(bytes), lane);
    std::uint32_t crc = 0;
    for (int i = 0; i < 16; ++i) crc = crc_table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

PC_VECTOR_TARGET void scan_index_lines_vector(const std::uint8_t* const planes[4], std::uint32_t start,
                                              std::uint32_t pitch, int lines, std::uint8_t* indices) {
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
        // Adding 31, half of 63 rounded down, rounds to nearest: 32 gives 8191 / 63 = 130, while 0
        // stays 0 and 63 gives 255.
        for (std::uint32_t v = 0; v < 64; ++v) w[v] = (v * 255 + 31) / 63;
        return w;
    }();
    ShownColours t{};
    // Red ends up in bits 0 to 7, green in 8 to 15 and blue in 16 to 23, the order in which
    // scan_lines_vector takes them apart. The & 63 keeps the look-up inside the table for any byte
    // passed in.
    for (std::size_t i = 0; i < 256; ++i)
        t[i] = widened[dac[3 * i] & 63] | widened[dac[3 * i + 1] & 63] << 8 | widened[dac[3 * i + 2] & 63] << 16;
    return t;
}

bool vector_crc_available() {
#if PC_VECTOR_SCAN
    static const bool available = vector_scan_available() && __builtin_cpu_supports("vpclmulqdq") &&
                                  __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return available;
#else
    return false;
#endif
}

bool vector_scan_available() {
#if PC_VECTOR_SCAN
    // Tested on the first call and kept. All three features are needed, as the vector functions
    // are compiled for all of them.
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

std::uint32_t LineScan256::crc_of_lines(const std::uint8_t* const planes[4], std::uint32_t start, std::uint32_t pitch,
                                        int lines) const {
#if PC_VECTOR_SCAN
    if (vector_ && vector_crc_available())
        return crc_of_lines_vector(planes, start, pitch, lines, colours_, components_);
#endif
    return crc_of_lines_by_tables(planes, start, pitch, lines, colours_);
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
    // Reached when the vector path isn't built, isn't supported by the CPU or wasn't asked for.
    scan_index_lines_portable(planes, start, pitch, lines, indices);
}

}  // namespace pc
