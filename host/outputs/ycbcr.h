// RGB pictures as Y, Cb and Cr planes for the recorders: BT.601, limited
// range ("studio swing", what players assume of video without a colour range
// tag), 8-bit fixed point.
//
// A frame holds at most 256 colours, so each colour is converted once and
// looked up after that; graphics frames are converted at their own size and
// their pixels doubled by copying.
#pragma once

#include <array>
#include <cstdint>

#include "pc/vga.h"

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
