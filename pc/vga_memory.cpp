// The VGA's memory side: CPU reads and writes through the window at A0000h.
// A read returns the byte of the plane in read map select (or, with chain-4,
// of the plane the address picks) and loads all four latches from that
// offset. A write goes through the graphics controller's write mode
// (vga_graphics_controller.h) into each plane the sequencer's map mask lets
// it reach.
#include <algorithm>
#include <cstring>

#include "pc/vga.h"

namespace pc {

void Vga::write_window(std::uint32_t offset, std::uint8_t value) {
    offset &= 0xFFFF;
    picture_dirty_ = planes_written_ = true;
    std::uint8_t planes = seq_.planes_written();
    std::uint32_t at = offset;
    if (seq_.chained()) {
        planes &= static_cast<std::uint8_t>(1 << (offset & 3));
        at = offset >> 2;
    }
    if (gc_.passes_bytes_through()) {
        for (int p = 0; p < 4; ++p)
            if (planes & (1 << p)) planes_[p][at] = value;
        return;
    }
    for (int p = 0; p < 4; ++p)
        if (planes & (1 << p)) planes_[p][at] = gc_.written(p, value, latches_[static_cast<std::size_t>(p)]);
}

std::uint8_t Vga::read_window(std::uint32_t offset) const {
    offset &= 0xFFFF;
    const bool chained = seq_.chained();
    const std::uint32_t at = chained ? offset >> 2 : offset;
    for (int p = 0; p < 4; ++p) latches_[p] = planes_[p][at];
    return latches_[chained ? offset & 3 : gc_.read_plane()];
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

void Vga::fill_window_run(std::uint32_t offset, std::uint32_t length, std::uint8_t value) {
    offset &= 0xFFFF;
    if (!run_is_a_copy(offset, length)) {
        for (std::uint32_t i = 0; i < length; ++i) write_window(offset + i, value);
        return;
    }
    picture_dirty_ = true;
    const std::uint8_t planes = seq_.planes_written();
    const bool blanks_all = value == 0 && offset == 0 && length == plane_size && planes == 0x0F;
    if (blanks_all && !planes_written_) return;  // blank already
    for (int p = 0; p < 4; ++p)
        if (planes & (1 << p)) std::memset(planes_[p].data() + offset, value, length);
    if (blanks_all) planes_written_ = false;
    else if (length != 0) planes_written_ = true;
}

void Vga::read_window_run(std::uint32_t offset, std::span<std::uint8_t> bytes) const {
    offset &= 0xFFFF;
    if (seq_.chained() || bytes.empty()) {
        for (std::uint8_t& b : bytes) b = read_window(offset++);
        return;
    }
    const std::uint8_t* plane = planes_[gc_.read_plane()].data();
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
