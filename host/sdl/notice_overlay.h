// A short notice the window draws over the enlarged picture (never into the
// frame): one line in the VGA's 8x16 font, white on a darkened band, along
// the bottom of the picture.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/outputs/sharp_scale.h"

namespace host {

// Draws `text` over the `width` x `height` pixels at `pixels` (rows `stride`
// pixels apart). A line too long for the width loses its start, which an
// ellipsis stands for: a file's name is at the end of its path. Characters
// outside ASCII show as '?'.
void draw_notice(std::string_view text, PixelLayout layout, int width, int height, std::uint32_t* pixels, int stride);

}  // namespace host
