// A run of bytes into the graphics window at consecutive offsets, every
// plane of the current map mask receiving each byte.
#pragma once

#include <cstdint>
#include <span>

#include "invite/visuals/video.h"

namespace invite {

inline void write_window_run(Video& video, std::uint32_t offset, std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) video.write(offset++, b);
}

}  // namespace invite
