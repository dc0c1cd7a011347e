// Scales a picture to any size so that it looks as if it had been enlarged
// by nearest neighbour to the smallest whole multiple that covers the target,
// then reduced to it linearly (what a GPU does with two passes and a linear
// filter), in one pass on the CPU: most target pixels are one source pixel,
// and only those that straddle a source pixel's edge are a blend of two.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/vga.h"

namespace host {

// Where red, green and blue sit in a 32-bit pixel (8 bits each); alpha bits
// are set opaque.
struct PixelLayout {
    int red_shift = 16, green_shift = 8, blue_shift = 0;
    std::uint32_t alpha_mask = 0;
};

// One target pixel along one axis: source pixels `first` and `second`, and
// the weight of `second` in 256ths (0: the target pixel is `first`).
struct SharpTap {
    int first = 0, second = 0;
    std::uint32_t weight = 0;
    bool operator==(const SharpTap&) const = default;
};

// The taps of `target` pixels over `source` pixels.
std::vector<SharpTap> sharp_taps(int source, int target);

class SharpScaler {
public:
    // Writes `width` x `height` pixels to `out`, rows `stride` pixels apart.
    void scale(const pc::Picture& in, PixelLayout layout, int width, int height, std::uint32_t* out, int stride);

private:
    void scale_row(int source_row, std::uint32_t* out) const;

    int in_w_ = 0, in_h_ = 0, out_w_ = 0, out_h_ = 0;
    std::vector<SharpTap> columns_, rows_;
    std::vector<std::uint32_t> source_;  // the picture in the target's layout
    std::vector<std::uint32_t> first_row_, second_row_;
};

}  // namespace host
