// The VGA's graphics controller: what a CPU write stores in each plane and
// which plane a CPU read returns.
//
//   3CEh  index (bits 0..3); reads back
//   3CFh  data of the current index
//   index 00h  set/reset: bit p is the value for plane p
//   index 01h  enable set/reset: in write mode 0, bit p has plane p take
//              its set/reset bit instead of the CPU's byte
//   index 03h  data rotate: bits 0..2 rotate count (right), bits 3..4 the
//              function with the latches (none, AND, OR, XOR)
//   index 04h  read map select: bits 0..1 the plane a read returns
//   index 05h  graphics mode: bits 0..1 write mode, bit 4 odd/even, bit 6
//              256-colour shift (stored)
//   index 08h  bit mask: bits outside it keep the latches' bits
//   index 02h, 06h, 07h  colour compare, miscellaneous, colour don't care (stored)
//
// The write modes (vga_graphics_controller.cpp):
//   mode 0  the byte, rotated; planes with set/reset enabled take their bit
//   mode 1  the latches, as they stand
//   mode 2  bit p of the byte, spread over all eight bits of plane p
//   mode 3  the set/reset bits, under a bit mask of the rotated byte
#pragma once

#include <cstdint>

#include "pc/vga_indexed_registers.h"

namespace pc {

class VgaGraphicsController : public VgaIndexedRegisters<16> {
public:
    static constexpr std::uint8_t set_reset = 0x00;
    static constexpr std::uint8_t enable_set_reset = 0x01;
    static constexpr std::uint8_t data_rotate = 0x03;
    static constexpr std::uint8_t read_map_select = 0x04;
    static constexpr std::uint8_t graphics_mode = 0x05;
    static constexpr std::uint8_t write_mode_bits = 0x03;
    static constexpr std::uint8_t bit_mask = 0x08;

    void set_data(std::uint8_t value) {
        VgaIndexedRegisters::set_data(value);
        passes_bytes_through_ = (registers_[graphics_mode] & write_mode_bits) == 0 &&
                                (registers_[enable_set_reset] & 0x0F) == 0 && registers_[data_rotate] == 0 &&
                                registers_[bit_mask] == 0xFF;
    }

    int read_plane() const { return registers_[read_map_select] & 3; }
    // Write mode 0 with no set/reset, rotate or function and the whole bit
    // mask: every plane written takes the CPU's byte itself.
    bool passes_bytes_through() const { return passes_bytes_through_; }
    // What plane p takes from a write of `value`, with `latch` its latch.
    std::uint8_t written(int p, std::uint8_t value, std::uint8_t latch) const;

private:
    bool passes_bytes_through_ = false;
};

}  // namespace pc
