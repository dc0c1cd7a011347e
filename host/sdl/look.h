// How the window enlarges the picture: sharp (host/outputs/sharp_scale.h),
// crt (the sharp enlargement with scan lines, the gaps between the source
// rows darker, lit again a little by bright pixels, as a glow), or pixels
// (nearest neighbour, every pixel a hard block). Only what the window shows:
// frames, traces, screenshots and recordings are the picture itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "host/outputs/sharp_scale.h"
#include "pc/vga.h"

namespace host {

enum class Look { sharp, crt, pixels };

std::optional<Look> look_named(std::string_view name);
std::string_view look_name(Look look);
// The next look, for the key that cycles them.
Look next_look(Look look);

class LookScaler {
public:
    // Writes `width` x `height` pixels to `out`, rows `stride` pixels apart.
    void scale(Look look, const pc::Picture& in, PixelLayout layout, int width, int height, std::uint32_t* out,
               int stride);

private:
    // Scan lines over the sharp enlargement.
    void darken_gaps(const pc::Picture& in, PixelLayout layout, int width, int height, std::uint32_t* out, int stride);
    void nearest(const pc::Picture& in, PixelLayout layout, int width, int height, std::uint32_t* out, int stride);

    SharpScaler sharp_;
    std::vector<int> columns_;  // nearest: the source column of each target column
};

}  // namespace host
