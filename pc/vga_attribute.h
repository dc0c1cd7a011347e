// The VGA's attribute controller: the 16 palette registers that map a text
// or 16-colour pixel to a DAC entry, and the attribute mode control.
//
//   3C0h write  index (bits 0..4) and data, in turn through a flip-flop;
//               reading 3DAh sets the flip-flop back to "index"
//   3C0h read   the index
//   3C1h read   the data of the current index
//   index 00h..0Fh  palette registers
//   index 10h       attribute mode control: bit 0 graphics (clear: text),
//                   bit 3 blink enable (text attribute bit 7 blinks the
//                   character rather than brightening the background),
//                   bit 6 8-bit colour (256 colours, one byte a pixel)
//   index 12h       colour plane enable: bits 0..3 let planes 0..3 into a
//                   16-colour pixel
//   index 11h, 13h, 14h  overscan, horizontal pixel panning, colour select (stored)
#pragma once

#include <array>
#include <cstdint>

namespace pc {

class VgaAttributeController {
public:
    static constexpr std::uint8_t mode_control = 0x10;
    static constexpr std::uint8_t graphics_mode = 0x01;
    static constexpr std::uint8_t blink_enable = 0x08;
    static constexpr std::uint8_t eight_bit_colour = 0x40;
    static constexpr std::uint8_t colour_plane_enable = 0x12;

    void write(std::uint8_t value) {
        if (!data_next_) index_ = value & 0x3F;
        else if ((index_ & 0x1F) < registers_.size()) registers_[index_ & 0x1F] = value;
        data_next_ = !data_next_;
    }
    std::uint8_t index() const { return index_; }
    std::uint8_t data() const { return (index_ & 0x1F) < registers_.size() ? registers_[index_ & 0x1F] : 0; }
    void reset_flip_flop() { data_next_ = false; }

    std::uint8_t reg(std::uint8_t index) const { return index < registers_.size() ? registers_[index] : 0; }
    void set(std::uint8_t index, std::uint8_t value) {
        if (index < registers_.size()) registers_[index] = value;
    }

private:
    std::array<std::uint8_t, 0x15> registers_{};
    std::uint8_t index_ = 0;
    bool data_next_ = false;
};

}  // namespace pc
