// How the sequencer, the graphics controller and the CRTC are reached: an
// index port whose low bits select one of the unit's registers, and a data
// port that reads and writes the register selected. The index reads back
// whole; the bits above the selection are kept but select nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

template <std::size_t Count>
class VgaIndexedRegisters {
    static_assert(Count > 0 && (Count & (Count - 1)) == 0, "the index selects by its low bits");

public:
    std::uint8_t index() const { return index_; }
    void set_index(std::uint8_t value) { index_ = value; }
    // The register the index selects.
    std::uint8_t selected() const { return index_ & (Count - 1); }
    std::uint8_t data() const { return registers_[selected()]; }
    void set_data(std::uint8_t value) { registers_[selected()] = value; }
    std::uint8_t reg(std::uint8_t index) const { return registers_[index & (Count - 1)]; }

protected:
    std::array<std::uint8_t, Count> registers_{};

private:
    std::uint8_t index_ = 0;
};

}  // namespace pc
