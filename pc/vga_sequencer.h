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

#include <array>
#include <cstdint>

namespace pc {

class VgaSequencer {
public:
    static constexpr std::uint8_t map_mask = 0x02;
    static constexpr std::uint8_t memory_mode = 0x04;
    static constexpr std::uint8_t chain_4 = 0x08;

    std::uint8_t index() const { return index_; }
    void set_index(std::uint8_t value) { index_ = value; }
    // The register the index selects.
    std::uint8_t selected() const { return index_ & 7; }
    std::uint8_t data() const { return registers_[selected()]; }
    void set_data(std::uint8_t value) { registers_[selected()] = value; }

    std::uint8_t reg(std::uint8_t index) const { return registers_[index & 7]; }
    bool chained() const { return (registers_[memory_mode] & chain_4) != 0; }
    std::uint8_t planes_written() const { return registers_[map_mask]; }

private:
    std::array<std::uint8_t, 8> registers_{};
    std::uint8_t index_ = 0;
};

}  // namespace pc
