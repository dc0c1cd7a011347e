// The pixel work of the scan-out: DAC entries as the monitor shows them,
// packed RGB stores, and the lines of the 256-colour picture (as RGB, as
// the DAC entries before the DAC, or as the CRC-32 of their RGB).
//
// A 256-colour line is 320 pixels: pixel x is plane x % 4 at the line's
// offset + x / 4, shown as the RGB of its DAC entry. Two ways make the same
// bytes: a portable one, and one of AVX-512 byte permutes (64 pixels from
// 16 bytes of each plane in a handful of instructions) where the CPU has
// them. A line that wraps at the end of the planes always goes the portable
// way. With carry-less multiplies of vectors too, the vector way can fold
// the CRC-32 of the RGB out of its registers as it makes it, storing none.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace pc {

// The 256 DAC entries as the monitor shows them, each red | green << 8 |
// blue << 16, 6-bit components widened to 8.
using ShownColours = std::array<std::uint32_t, 256>;
ShownColours shown_colours(const std::array<std::uint8_t, 768>& dac);

// Four pixels as three 32-bit stores.
inline void store_4_pixels(std::uint8_t* d, std::uint32_t c0, std::uint32_t c1, std::uint32_t c2, std::uint32_t c3) {
    static_assert(std::endian::native == std::endian::little, "the packed stores assume a little-endian host");
    const std::uint32_t w0 = c0 | c1 << 24, w1 = c1 >> 8 | c2 << 16, w2 = c2 >> 16 | c3 << 8;
    std::memcpy(d, &w0, 4);
    std::memcpy(d + 4, &w1, 4);
    std::memcpy(d + 8, &w2, 4);
}

enum class ScanWay { portable, fastest };

// Whether this CPU has the vector way (otherwise `fastest` is the portable
// way).
bool vector_scan_available();
// Whether it can also fold the CRC-32 of the lines as it makes them.
bool vector_crc_available();

// The lines of one frame of 256 colours: its colours laid out once for the
// way it scans, then its lines made as often as asked (a band at a time).
class LineScan256 {
public:
    explicit LineScan256(const ShownColours& colours, ScanWay way = ScanWay::fastest);
    // `lines` lines into rgb (320 * 3 bytes a line), line y from plane
    // offset start + pitch * y, wrapping at 64 KB. planes are the four
    // planes of 64 KB.
    void lines(const std::uint8_t* const planes[4], std::uint32_t start, std::uint32_t pitch, int lines,
               std::uint8_t* rgb) const;
    // The CRC-32 (zlib's) of the RGB bytes `lines` would make, folded as
    // they are made and never stored; false, with nothing done, where the
    // CPU lacks the vector way or carry-less multiplies of vectors.
    bool crc_of_lines(const std::uint8_t* const planes[4], std::uint32_t start, std::uint32_t pitch, int lines,
                      std::uint32_t& crc) const;

private:
    ShownColours colours_;
    // The vector way's tables: red, green and blue of each entry apart.
    alignas(64) std::uint8_t components_[3][256];
    bool vector_ = false;
};

// `lines` lines of 256 colours into rgb, as LineScan256 makes them.
inline void scan_lines_256(const std::uint8_t* const planes[4], std::uint32_t start, std::uint32_t pitch, int lines,
                           const ShownColours& colours, std::uint8_t* rgb, ScanWay way = ScanWay::fastest) {
    LineScan256(colours, way).lines(planes, start, pitch, lines, rgb);
}

// The same lines as the DAC entries their pixels show, a byte a pixel (320
// bytes a line): the picture before the DAC.
void scan_index_lines_256(const std::uint8_t* const planes[4], std::uint32_t start, std::uint32_t pitch, int lines,
                          std::uint8_t* indices, ScanWay way = ScanWay::fastest);

}  // namespace pc
