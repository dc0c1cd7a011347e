// Register writes that tests make of the machine as a program would.
#pragma once

#include <cstdint>
#include <span>

#include "pc/machine.h"

namespace test_kit {

// INT 10h AH=00h: the BIOS sets video mode `mode`.
inline void set_video_mode(pc::Machine& m, std::uint8_t mode) {
    pc::Registers r;
    r.set_ax(mode);
    m.int86(0x10, r);
}

// The CRTC start address, high byte (0Ch) then low byte (0Dh).
inline void set_start_address(pc::Machine& m, std::uint16_t start) {
    m.out16(0x3D4, static_cast<std::uint16_t>((start & 0xFF00) | 0x0C));
    m.out16(0x3D4, static_cast<std::uint16_t>((start << 8) | 0x0D));
}

// DAC entries from `first` on, three 6-bit components each.
inline void set_dac_entries(pc::Machine& m, std::uint8_t first, std::span<const std::uint8_t> rgb) {
    m.out8(0x3C8, first);
    for (const std::uint8_t v : rgb) m.out8(0x3C9, v);
}

}  // namespace test_kit
