// RGB pictures as Y, Cb and Cr planes for the recorders: BT.601, limited
// range ("studio swing", what players assume of video without a colour range
// tag), 8-bit fixed point.
//
// A frame holds at most 256 colours, so each colour is converted once and
// looked up after that; graphics frames are converted at their own size and
// their pixels doubled by copying. A 256-colour frame can come as its DAC
// entries, and then a table of the 256 entries takes the place of the cache.
#pragma once

#include <array>
#include <cstdint>

#include "pc/vga.h"
#include "pc/vga_scan_out_256.h"

namespace host {

struct YCbCr {
    std::uint8_t y, cb, cr;
};

constexpr YCbCr ycbcr_of(int r, int g, int b) {
    return {static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16),
            static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128),
            static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128)};
}

// Three planes to write into; each line is `pitch` bytes after the one above.
struct PlanesOut {
    std::uint8_t* y;
    std::uint8_t* cb;
    std::uint8_t* cr;
    int y_pitch;
    int chroma_pitch;
};

enum class Chroma { full, half };  // 4:4:4, or 4:2:0 (one sample for each 2x2 block)

class YCbCrConverter {
public:
    // Writes `in` scaled by `factor` (1 or 2, whole pixels) into `out`. With
    // Chroma::half, each 2x2 block's chroma is the mean of its four pixels
    // (with factor 2, the one source pixel's), and the size must be even.
    void convert(const pc::Picture& in, int factor, Chroma chroma, const PlanesOut& out);

    // Writes a 256-colour frame given as DAC entries (`width` x `height`,
    // a byte a pixel) with its pixels doubled, 4:4:4: each entry's Y, Cb and
    // Cr are worked out once a frame from `colours` (as the scan-out shows
    // them). Two ways make the same bytes: a portable one, and one of
    // AVX-512 byte permutes where the CPU has them.
    enum class Way { portable, fastest };
    static void convert_doubled(const std::uint8_t* indices, int width, int height, const pc::ShownColours& colours,
                                const PlanesOut& out, Way way = Way::fastest);

private:
    struct Entry {
        std::uint32_t key = 0;  // red | green << 8 | blue << 16 | 1 << 24 once filled
        YCbCr value{};
    };
    static constexpr int cache_bits = 10;
    std::array<Entry, 1u << cache_bits> cache_{};
    friend class ColourLookup;
};

}  // namespace host
