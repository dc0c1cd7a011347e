// A run of bytes into the graphics window at consecutive offsets, every
// plane of the current map mask receiving each byte: what a string move
// into video memory does, done as one copy per selected plane.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

#include "invite/visuals/video.h"
#include "pc/machine.h"

namespace invite {

inline void write_window_run(Video& video, std::uint32_t offset, std::span<const std::uint8_t> bytes) {
    pc::Vga& vga = video.machine().vga();
    const bool unchained = (vga.sequencer(pc::Vga::seq_memory_mode) & pc::Vga::chain_4) == 0;
    if (!unchained || offset + bytes.size() > pc::Vga::plane_size) {
        for (std::uint8_t b : bytes) video.write(offset++, b);  // the byte-wise way, with its wrap-around
        return;
    }
    const std::uint8_t map_mask = vga.sequencer(pc::Vga::seq_map_mask);
    for (int p = 0; p < 4; ++p)
        if (map_mask & (1 << p)) std::memcpy(vga.plane(p) + offset, bytes.data(), bytes.size());
}

// The same for a picture with holes: bytes that are 0 leave video memory
// as it is, as a write of only the non-zero pixels would.
inline void write_window_skipping_zeros(Video& video, std::uint32_t offset, std::span<const std::uint8_t> bytes) {
    pc::Vga& vga = video.machine().vga();
    const bool unchained = (vga.sequencer(pc::Vga::seq_memory_mode) & pc::Vga::chain_4) == 0;
    if (!unchained || offset + bytes.size() > pc::Vga::plane_size) {
        for (std::uint8_t b : bytes) {
            if (b != 0) video.write(offset, b);
            ++offset;
        }
        return;
    }
    const std::uint8_t map_mask = vga.sequencer(pc::Vga::seq_map_mask);
    const std::size_t n = bytes.size();
    const std::uint8_t* source = bytes.data();
    for (int p = 0; p < 4; ++p) {
        if ((map_mask & (1 << p)) == 0) continue;
        std::uint8_t* destination = vga.plane(p) + offset;
        for (std::size_t i = 0; i < n; ++i) destination[i] = source[i] != 0 ? source[i] : destination[i];
    }
}

}  // namespace invite
