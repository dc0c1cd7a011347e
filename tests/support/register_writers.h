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

// A machine whose VGA a test sets through its ports, the indexed registers
// by name: the index to the index port, the value to the port after it.
struct VgaMachine {
    pc::Machine machine;
    pc::Vga& vga = machine.vga();

    void seq(std::uint8_t index, std::uint8_t value) { write_indexed(0x3C4, index, value); }
    void gc(std::uint8_t index, std::uint8_t value) { write_indexed(0x3CE, index, value); }
    void crtc(std::uint8_t index, std::uint8_t value) { write_indexed(0x3D4, index, value); }

private:
    void write_indexed(std::uint16_t port, std::uint8_t index, std::uint8_t value) {
        vga.port_out(port, index);
        vga.port_out(static_cast<std::uint16_t>(port + 1), value);
    }
};

}  // namespace test_kit
