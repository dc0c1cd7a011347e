// The VGA's memory side: CPU reads and writes through the window at A0000h.
//
// A read returns the byte of the plane in read map select (or, with chain-4,
// of the plane the address picks) and loads all four latches from that
// offset. A write goes through the graphics controller's write mode:
//   mode 0  the byte, rotated right by the data rotate count; planes with
//           set/reset enabled take their set/reset bit instead
//   mode 1  the latches, as they stand
//   mode 2  bit p of the byte, spread over all eight bits of plane p
//   mode 3  the set/reset bits, under a bit mask of the rotated byte
// then the logical function with the latches (modes 0, 2, 3: none, AND, OR,
// XOR) and the bit mask (bits outside it keep the latches). The sequencer's
// map mask decides which planes take the result.
#include <algorithm>
#include <cstring>

#include "pc/vga.h"

namespace pc {

namespace {
std::uint8_t spread(bool bit) { return bit ? 0xFF : 0x00; }
}  // namespace

std::uint8_t Vga::write_result(int p, std::uint8_t value) const {
    const std::uint8_t latch = latches_[p];
    const std::uint8_t rotate = gc_[gc_data_rotate] & 7;
    const std::uint8_t rotated = static_cast<std::uint8_t>((value >> rotate) | (value << ((8 - rotate) & 7)));
    const bool set_reset = (gc_[gc_set_reset] >> p) & 1;
    std::uint8_t bit_mask = gc_[gc_bit_mask];
    std::uint8_t data;
    switch (gc_[gc_graphics_mode] & write_mode_bits) {
    case 0: data = (gc_[gc_enable_set_reset] >> p) & 1 ? spread(set_reset) : rotated; break;
    case 1: return latch;
    case 2: data = spread((value >> p) & 1); break;
    default:
        data = spread(set_reset);
        bit_mask &= rotated;
        break;
    }
    switch ((gc_[gc_data_rotate] >> 3) & 3) {
    case 1: data &= latch; break;
    case 2: data |= latch; break;
    case 3: data ^= latch; break;
    default: break;
    }
    return static_cast<std::uint8_t>((data & bit_mask) | (latch & ~bit_mask));
}

void Vga::write_window(std::uint32_t offset, std::uint8_t value) {
    offset &= 0xFFFF;
    picture_dirty_ = true;
    std::uint8_t planes = seq_[seq_map_mask];
    std::uint32_t at = offset;
    if (seq_[seq_memory_mode] & chain_4) {
        planes &= static_cast<std::uint8_t>(1 << (offset & 3));
        at = offset >> 2;
    }
    if (writes_pass_through_) {
        for (int p = 0; p < 4; ++p)
            if (planes & (1 << p)) planes_[p][at] = value;
        return;
    }
    for (int p = 0; p < 4; ++p)
        if (planes & (1 << p)) planes_[p][at] = write_result(p, value);
}

std::uint8_t Vga::read_window(std::uint32_t offset) const {
    offset &= 0xFFFF;
    const bool chained = seq_[seq_memory_mode] & chain_4;
    const std::uint32_t at = chained ? offset >> 2 : offset;
    for (int p = 0; p < 4; ++p) latches_[p] = planes_[p][at];
    return latches_[chained ? offset & 3 : gc_[gc_read_map_select] & 3];
}

// The runs that the copies in vga.h leave: chained, through a write mode
// that changes the bytes, or wrapping at the end of the window.

void Vga::write_window_run_singly(std::uint32_t offset, std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) write_window(offset++, b);
}

void Vga::write_window_run_skipping_zeros_singly(std::uint32_t offset, std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) {
        if (b != 0) write_window(offset, b);
        ++offset;
    }
}

void Vga::read_window_run(std::uint32_t offset, std::span<std::uint8_t> bytes) const {
    offset &= 0xFFFF;
    if ((seq_[seq_memory_mode] & chain_4) || bytes.empty()) {
        for (std::uint8_t& b : bytes) b = read_window(offset++);
        return;
    }
    const std::uint8_t* plane = planes_[gc_[gc_read_map_select] & 3].data();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t piece = std::min<std::size_t>(bytes.size() - done, plane_size - offset);
        std::memcpy(bytes.data() + done, plane + offset, piece);
        done += piece;
        offset = static_cast<std::uint32_t>((offset + piece) & 0xFFFF);
    }
    read_window((offset + 0xFFFF) & 0xFFFF);  // the latches hold the last byte read
}

}  // namespace pc
