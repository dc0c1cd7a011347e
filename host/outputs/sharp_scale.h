// Scales a picture to any size so that it looks as if it had been enlarged
// by nearest neighbour to the smallest whole multiple that covers the target,
// then reduced to it linearly (what a GPU does with two passes and a linear
// filter), in one pass on the CPU: most target pixels are one source pixel,
// and only those that straddle a source pixel's edge are a blend of two.
// Each source row is scaled across once a frame; target rows that show one
// source row are copies of it, and only the rows that straddle two are
// blended, eight channels at a time.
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
    // A source row scaled across: the picture's row `source_row` (-1: none
    // yet) at `pixels`, a target row already written or `own`.
    struct ScaledRow {
        int source_row = -1;
        const std::uint32_t* pixels = nullptr;
        std::vector<std::uint32_t> own;
    };
    const std::uint32_t* cached_row(int source_row) const;
    // Scales source row `source_row` across into `into` (nullptr: a row of
    // its own) and keeps it in place of the older of the two.
    const std::uint32_t* scale_across(const pc::Picture& in, PixelLayout layout, int source_row, std::uint32_t* into);

    int in_w_ = 0, in_h_ = 0, out_w_ = 0, out_h_ = 0;
    std::vector<SharpTap> rows_;
    // Across: the source column of each target pixel, and the few target
    // pixels that blend it with the next one.
    std::vector<std::int32_t> column_first_;
    std::vector<SharpTap> blended_columns_;  // `first` is the target pixel, `second` the source column
    std::vector<std::uint32_t> source_row_;  // one source row in the target's layout
    // The last two source rows scaled across: a blended target row takes the
    // rows of the target rows above and below it, each scaled once.
    ScaledRow scaled_[2];
    int older_ = 0;
};

}  // namespace host
