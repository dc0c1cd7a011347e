// The VGA's DAC: 256 colour registers of three 6-bit components.
//
//   3C7h write  DAC read index: the next 3C9h reads start at this entry
//   3C7h read   DAC state: 00h after a write index was set, 03h after a read index
//   3C8h write  DAC write index: the next 3C9h writes start at this entry
//   3C8h read   the write index
//   3C9h        data: red, green, blue, then the index moves on (255 wraps to 0)
//
// Reads and writes keep separate indices and separate component counters, as
// the hardware does; setting either index starts its counter at red. A write
// is held in a latch until its blue arrives and then stored as one entry.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

class VgaDac {
public:
    std::uint8_t port_in(std::uint16_t port);
    void port_out(std::uint16_t port, std::uint8_t value);

    const std::array<std::uint8_t, 768>& entries() const { return entries_; }
    // The index state, as the next data port access finds it.
    std::uint8_t write_index() const { return write_index_; }
    std::uint8_t read_index() const { return read_index_; }
    int write_component() const { return write_component_; }  // 0 red, 1 green, 2 blue
    int read_component() const { return read_component_; }
    // What 3C7h reads: 03h after a read index was set, else 00h.
    std::uint8_t state() const { return read_mode_ ? 0x03 : 0x00; }
    // Loads `count` entries from `first` on, three 6-bit components each (the
    // BIOS palette loads); the index state is left alone.
    void load(int first, const std::uint8_t* rgb, int count);

private:
    std::array<std::uint8_t, 768> entries_{};
    std::uint8_t write_index_ = 0;
    std::uint8_t read_index_ = 0;
    int write_component_ = 0;
    int read_component_ = 0;
    std::array<std::uint8_t, 3> write_latch_{};
    bool read_mode_ = false;  // the last index set was the read index
};

}  // namespace pc
