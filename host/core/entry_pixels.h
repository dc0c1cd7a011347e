// The pixels of a frame that show one palette entry, for an inspector that
// lights them over the picture (the window's, the page's).
#pragma once

#include <cstdint>
#include <vector>

#include "host/core/frame_probe.h"

namespace host {

// One byte a pixel of the inspection's width x height, rows top down: 1
// where the pixel shows DAC entry `entry`.
std::vector<std::uint8_t> pixels_of_entry(const FrameInspection& inspection, int entry);

}  // namespace host
