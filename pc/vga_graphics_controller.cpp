/*
 * Works out the byte one plane stores: the write mode yields data, the function combines it with
 * the latch, and the mask then chooses between the two bit by bit.
 */
#include "pc/vga_graphics_controller.h"

namespace pc {

namespace {
std::uint8_t spread(bool bit) { return bit ? 0xFF : 0x00; }
}  // namespace

std::uint8_t VgaGraphicsController::written(int p, std::uint8_t value, std::uint8_t latch) const {
    const std::uint8_t rotate = registers_[data_rotate] & 7;
    // Rotating 81h by 3 gives 10h | 20h = 30h; the outer & 7 makes a rotate of 0 shift by 0, not
    // 8.
    const std::uint8_t rotated = static_cast<std::uint8_t>((value >> rotate) | (value << ((8 - rotate) & 7)));
    const bool plane_set_reset = (registers_[set_reset] >> p) & 1;
    std::uint8_t mask = registers_[bit_mask];
    std::uint8_t data;
    switch (registers_[graphics_mode] & write_mode_bits) {
    case 0: data = (registers_[enable_set_reset] >> p) & 1 ? spread(plane_set_reset) : rotated; break;
    // Returns before the function and bit mask can apply.
    case 1: return latch;
    case 2: data = spread((value >> p) & 1); break;
    default:
        data = spread(plane_set_reset);
        mask &= rotated;
        break;
    }
    switch ((registers_[data_rotate] >> 3) & 3) {
    case 1: data &= latch; break;
    case 2: data |= latch; break;
    case 3: data ^= latch; break;
    default: break;
    }
    return static_cast<std::uint8_t>((data & mask) | (latch & ~mask));
}

}  // namespace pc
