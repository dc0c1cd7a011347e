// The viewer's panel the window draws over the top of the enlarged picture
// (never into the frame): its help and live figures, lines of text on
// darkened rows; half-height glyphs on a small picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/outputs/sharp_scale.h"

namespace host {

void draw_panel(const std::vector<std::string>& lines, PixelLayout layout, int width, int height, std::uint32_t* pixels,
                int stride);

}  // namespace host
