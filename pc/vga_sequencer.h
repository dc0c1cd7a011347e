// The VGA's sequencer: which planes the CPU's writes reach and how the
// window at A0000h addresses them.
//
//   3C4h  index (bits 0..2); reads back
//   3C5h  data of the current index
//   index 02h  map mask: bits 0..3 let writes into planes 0..3
//   index 04h  memory mode: bit 2 odd/even disable, bit 3 chain-4 (offset a
//              is plane a & 3 at plane offset a >> 2)
//   index 00h, 01h, 03h  reset, clocking mode, character map select (stored)
#pragma once

#include <cstdint>

#include "pc/vga_indexed_registers.h"

namespace pc {

class VgaSequencer : public VgaIndexedRegisters<8> {
public:
    static constexpr std::uint8_t map_mask = 0x02;
    static constexpr std::uint8_t memory_mode = 0x04;
    static constexpr std::uint8_t chain_4 = 0x08;

    bool chained() const { return (registers_[memory_mode] & chain_4) != 0; }
    std::uint8_t planes_written() const { return registers_[map_mask]; }
};

}  // namespace pc
