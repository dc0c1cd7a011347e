/*
 * Keeps the palette as one flat array of 768 bytes and fills it either through the ports or in
 * bulk. Both paths mask components as they store them, so entries hold values of 0 to 63.
 */
#include "pc/vga_dac.h"
#include "pc/ports.h"

#include <algorithm>
#include <cstring>

namespace pc {

std::uint8_t VgaDac::port_in(std::uint16_t port) {
    switch (port) {
    case port::dac_read_address: return read_mode_ ? 0x03 : 0x00;
    case port::dac_write_address: return write_index_;
    case port::dac_data: {
        // The highest byte reached is 255 * 3 + 2 = 767, the last of the array.
        const std::uint8_t v = entries_[read_index_ * 3u + static_cast<unsigned>(read_component_)];
        if (++read_component_ == 3) {
            read_component_ = 0;
            ++read_index_;  // wraps 255 -> 0
        }
        return v;
    }
    default: return 0xFF;
    }
}

void VgaDac::port_out(std::uint16_t port, std::uint8_t value) {
    switch (port) {
    case port::dac_read_address:
        read_index_ = value;
        read_component_ = 0;
        read_mode_ = true;
        break;
    case port::dac_write_address:
        write_index_ = value;
        write_component_ = 0;
        read_mode_ = false;
        break;
    case port::dac_data:
        // Only the low six bits of each component are kept.
        write_latch_[static_cast<std::size_t>(write_component_)] = value & 0x3F;
        if (++write_component_ == 3) {
            // The index is widened to int before the multiplication, so entry 255 goes to bytes
            // 765 to 767.
            std::copy(write_latch_.begin(), write_latch_.end(), entries_.begin() + write_index_ * 3);
            write_component_ = 0;
            ++write_index_;  // wraps 255 -> 0
        }
        break;
    default: break;
    }
}

// Neither first nor count may be negative, as both are cast to an unsigned size.
void VgaDac::load(int first, const std::uint8_t* rgb, int count) {
    // Up to the last entry, then on from entry 0.
    const std::size_t start = static_cast<std::size_t>(first % 256) * 3, length = static_cast<std::size_t>(count) * 3;
    // With first 250 and count 10, start is 750 and length 30: 18 bytes fit here and 12 go on to
    // entries 0 to 3.
    const std::size_t before_wrap = std::min(length, entries_.size() - start);
    // Only the low six bits of each component are kept: masked eight at a time.
    std::uint8_t* to = entries_.data() + start;
    std::memcpy(to, rgb, before_wrap);
    std::size_t i = 0;
    // The mask is the same in each byte, so the host's byte order doesn't matter.
    for (; i + 8 <= before_wrap; i += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, to + i, 8);
        eight &= 0x3F3F3F3F3F3F3F3Full;
        std::memcpy(to + i, &eight, 8);
    }
    for (; i < before_wrap; ++i) to[i] &= 0x3F;
    // The modulo also covers counts above 256, where later colours overwrite earlier ones.
    for (std::size_t k = before_wrap; k < length; ++k) entries_[(start + k) % entries_.size()] = rgb[k] & 0x3F;
}

}  // namespace pc
