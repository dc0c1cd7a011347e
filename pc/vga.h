// The VGA: 256 KB of planar memory, the sequencer, the graphics controller,
// the CRTC, the attribute controller, the DAC, input status #1 and the
// scan-out of frames.
//
//   3C0h/3C1h  attribute controller (vga_attribute.h)
//   3C2h       miscellaneous output (write); 3CCh reads it back
//   3C4h/3C5h  sequencer index/data: 02h map mask, 04h memory mode
//              (bit 2 odd/even disable, bit 3 chain-4)
//   3C7h..3C9h DAC (vga_dac.h)
//   3CEh/3CFh  graphics controller index/data: 04h read map select, 05h mode
//   3D4h/3D5h  CRTC index/data: 0Ah cursor start (bit 5 cursor off), 0Bh
//              cursor end, 0Ch/0Dh start address high/low, 0Eh/0Fh cursor
//              location high/low, 13h offset, 14h underline location (bit 6
//              doubleword), 17h mode control
//   3DAh       input status #1: bit 0 display not drawing, bit 3 vertical
//              retrace; reading it resets the attribute flip-flop
// Index ports read back the current index, data ports the indexed register.
//
// Memory: four planes of 64 KB behind the 64 KB window at A0000h. With
// chain-4 off, a write to offset o stores into offset o of every plane in
// the map mask and a read returns offset o of the plane in read map select.
// With chain-4 on, offset a is plane a & 3 at plane offset a >> 2: the same
// compact layout the CRTC walks in doubleword mode, so that mode 13h and the
// unchained modes show plane p offset o at the same pixel. (Real cards keep
// the chained byte at plane offset a; no program here can tell the two apart
// except by unchaining over chained data, which none does.)
// Colour text memory at B8000h is a separate 32 KB buffer.
//
// Timing of the 320x200 and text modes: 25.175 MHz dot clock, 800 dots by
// 449 lines, 70.086 Hz; retrace during lines 412 and 413; bit 0 set in each
// line's horizontal blanking (dots 640..799) and from line 400 on. Mode 12h
// keeps this timing too (it is only shown for a moment between mode sets).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/sinks.h"
#include "pc/vga_attribute.h"
#include "pc/vga_dac.h"

namespace pc {

// An RGB picture as the monitor shows it: 320x200 for 256-colour frames,
// 640x480 for mode 12h, 640x400 (80x25 cells of 8x16) for text frames,
// 8 bits a component.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3, row by row
};

class Vga final : public PortDevice {
public:
    static constexpr std::uint64_t dot_clock_hz = 25'175'000;
    static constexpr int dots_per_line = 800;
    static constexpr int lines_per_frame = 449;
    static constexpr int retrace_first_line = 412;
    static constexpr int retrace_last_line = 413;
    static constexpr int visible_lines = 400;
    static constexpr int visible_dots = 640;
    static constexpr std::uint32_t plane_size = 0x10000;

    // Sequencer, graphics controller and CRTC registers by their manual names.
    static constexpr std::uint8_t seq_map_mask = 0x02;
    static constexpr std::uint8_t seq_memory_mode = 0x04;
    static constexpr std::uint8_t chain_4 = 0x08;
    static constexpr std::uint8_t gc_set_reset = 0x00;
    static constexpr std::uint8_t gc_enable_set_reset = 0x01;
    static constexpr std::uint8_t gc_data_rotate = 0x03;  // bits 0-2 rotate count, 3-4 function
    static constexpr std::uint8_t gc_read_map_select = 0x04;
    static constexpr std::uint8_t gc_graphics_mode = 0x05;
    static constexpr std::uint8_t write_mode_bits = 0x03;
    static constexpr std::uint8_t gc_bit_mask = 0x08;
    static constexpr std::uint8_t crtc_cursor_start = 0x0A;
    static constexpr std::uint8_t cursor_disable = 0x20;
    static constexpr std::uint8_t crtc_cursor_end = 0x0B;
    static constexpr std::uint8_t crtc_start_address_high = 0x0C;
    static constexpr std::uint8_t crtc_start_address_low = 0x0D;
    static constexpr std::uint8_t crtc_cursor_location_high = 0x0E;
    static constexpr std::uint8_t crtc_cursor_location_low = 0x0F;
    static constexpr std::uint8_t crtc_offset = 0x13;
    static constexpr std::uint8_t crtc_underline_location = 0x14;
    static constexpr std::uint8_t crtc_mode_control = 0x17;
    // Input status #1 bits.
    static constexpr std::uint8_t display_disabled = 0x01;
    static constexpr std::uint8_t vertical_retrace = 0x08;

    explicit Vga(const Clock& clock);

    std::vector<PortRange> ports() const override { return {{0x3C0, 0x3DF}}; }
    std::uint8_t port_in(std::uint16_t port) override;
    void port_out(std::uint16_t port, std::uint8_t value) override;
    // Input status #1 holds until the next edge of display enable (bit 0) or
    // of retrace (bit 3), whichever the mask asks about.
    Picoseconds answer_holds_until(std::uint16_t port, Picoseconds t, std::uint8_t mask) override;

    // CPU accesses to the graphics window at A0000h (offset 0..FFFFh), with
    // the write mode, map mask and read map select (vga_memory.cpp).
    void write_window(std::uint32_t offset, std::uint8_t value);
    std::uint8_t read_window(std::uint32_t offset) const;
    // Runs at consecutive window offsets, wrapping at the window's end: what
    // a string move to or from the window does, byte for byte the same as
    // the single accesses, copied a plane at a time where they allow.
    void write_window_run(std::uint32_t offset, std::span<const std::uint8_t> bytes);
    // The same for a picture with holes: a byte that is 0 is not written,
    // as a loop that writes only the non-zero bytes leaves memory.
    void write_window_run_skipping_zeros(std::uint32_t offset, std::span<const std::uint8_t> bytes);
    void read_window_run(std::uint32_t offset, std::span<std::uint8_t> bytes) const;

    // Colour text memory at B8000h (offset 0..7FFFh).
    // Writing through the pointer counts as changing the picture.
    std::uint8_t* text_memory() {
        picture_dirty_ = true;
        return text_.data();
    }
    const std::uint8_t* text_memory() const { return text_.data(); }
    static constexpr std::uint32_t text_size = 0x8000;

    // The cell of the text cursor, from the CRTC's cursor location (0Eh/0Fh)
    // and its offset (13h: cells a row, in words).
    int cursor_row() const { return cursor_location() / cells_per_row(); }
    int cursor_column() const { return cursor_location() % cells_per_row(); }
    // Text or graphics, by the attribute mode control.
    FrameMode frame_mode() const;

    // Timing. The first picosecond after `t` at which a vertical retrace starts.
    Picoseconds next_retrace_start(Picoseconds t) const;
    std::uint8_t input_status_1(Picoseconds t) const;

    // Called by the machine at the start of each vertical retrace, once the
    // frame that ends there has been described: the CRTC takes its start
    // address for the next frame, and the blink counter moves on. The frame
    // announced now is marked as the same picture as the one before when
    // nothing its scan-out reads has changed.
    void latch_start_address();

    // The "unchanged since the last scan-out" mark. picture_version() names
    // the picture of the frame announced last: it moves on whenever video
    // memory, the DAC, a register the scan-out reads, the start address shown
    // or (in text) the blink and cursor phase may have changed since the frame
    // before. Frames with equal versions show the same picture, so an output
    // may keep its last picture (and its CRC) instead of scanning out again.
    std::uint64_t picture_version() const { return picture_version_; }
    // Whether the frame announced last shows the picture of the one before it.
    bool unchanged_since_last_scan_out() const { return unchanged_; }
    // The start address of the frame being scanned out now.
    std::uint16_t displayed_start() const { return displayed_start_; }
    // The value in the start address registers (0Ch high, 0Dh low).
    std::uint16_t start_address() const;
    // Vertical retraces so far. The frame announced at a retrace is frame
    // retraces() - 1; text blink follows it (vga_scan_out.cpp).
    std::uint64_t retraces() const { return retraces_; }

    // Renders the frame shown from `start`: memory and DAC as they stand now.
    void scan_out(std::uint16_t start, Picture& out) const;
    // The 256 DAC entries, 6-bit red, green, blue.
    const std::array<std::uint8_t, 768>& dac() const { return dac_.entries(); }

    // Register state for tests and the scan-out.
    std::uint8_t sequencer(std::uint8_t index) const { return seq_[index & 7]; }
    std::uint8_t graphics(std::uint8_t index) const { return gc_[index & 15]; }
    std::uint8_t crtc(std::uint8_t index) const { return crtc_[index & 31]; }
    std::uint8_t attribute(std::uint8_t index) const { return attr_.reg(index); }
    const std::uint8_t* plane(int p) const { return planes_[p].data(); }

private:
    // input_status_1's cache of the frame that time t lies in
    mutable Picoseconds status_frame_start_ = 1, status_frame_end_ = 0;
    mutable std::uint64_t status_frame_remainder_ = 0;
    mutable Picoseconds status_valid_from_ = 1, status_valid_until_ = 0;
    mutable std::uint8_t status_value_ = 0;
    // Whether a run at `offset` of `length` bytes may be copied into each
    // plane in the map mask: unchained, inside the window, and bytes that
    // pass the write path unchanged.
    bool run_is_a_copy(std::uint32_t offset, std::size_t length) const {
        return writes_pass_through_ && (seq_[seq_memory_mode] & chain_4) == 0 && offset + length <= plane_size;
    }
    // Called whenever the graphics controller changes.
    void update_write_path() {
        writes_pass_through_ = (gc_[gc_graphics_mode] & write_mode_bits) == 0 && (gc_[gc_enable_set_reset] & 0x0F) == 0 &&
                               gc_[gc_data_rotate] == 0 && gc_[gc_bit_mask] == 0xFF;
    }
    int cursor_location() const { return crtc_[crtc_cursor_location_high] << 8 | crtc_[crtc_cursor_location_low]; }
    int cells_per_row() const { return crtc_[crtc_offset] != 0 ? crtc_[crtc_offset] * 2 : 80; }
    void write_window_run_singly(std::uint32_t offset, std::span<const std::uint8_t> bytes);
    void write_window_run_skipping_zeros_singly(std::uint32_t offset, std::span<const std::uint8_t> bytes);
    // What plane p takes from a write of `value` through the write mode.
    std::uint8_t write_result(int p, std::uint8_t value) const;
    void scan_out_256(std::uint16_t start, Picture& out) const;
    void scan_out_16(std::uint16_t start, Picture& out) const;
    void scan_out_text(std::uint16_t start, Picture& out) const;

    const Clock& clock_;
    std::array<std::vector<std::uint8_t>, 4> planes_;
    std::vector<std::uint8_t> text_;
    std::array<std::uint8_t, 8> seq_{};
    std::array<std::uint8_t, 16> gc_{};
    std::array<std::uint8_t, 32> crtc_{};
    std::uint8_t seq_index_ = 0, gc_index_ = 0, crtc_index_ = 0;
    std::uint8_t misc_output_ = 0;
    mutable std::array<std::uint8_t, 4> latches_{};  // loaded by every read of the window
    // Write mode 0 with no set/reset, rotate or function and the whole bit
    // mask: a write stores the CPU's byte itself in the planes it reaches.
    bool writes_pass_through_ = false;
    VgaAttributeController attr_;
    VgaDac dac_;
    std::uint16_t displayed_start_ = 0;
    std::uint64_t retraces_ = 0;
    // The mark: something the scan-out reads has changed since the last frame.
    bool picture_dirty_ = true;
    bool unchanged_ = false;
    std::uint64_t picture_version_ = 0;
    std::uint16_t last_shown_start_ = 0;
    std::uint64_t last_text_phase_ = 0;
};

// The runs are inline: the programs write hundreds of short runs of fixed
// length a frame, and a copy of known length is what keeps them fast.
inline void Vga::write_window_run(std::uint32_t offset, std::span<const std::uint8_t> bytes) {
    offset &= 0xFFFF;
    if (!run_is_a_copy(offset, bytes.size())) return write_window_run_singly(offset, bytes);
    picture_dirty_ = true;
    const std::uint8_t planes = seq_[seq_map_mask];
    for (int p = 0; p < 4; ++p)
        if (planes & (1 << p)) std::memcpy(planes_[p].data() + offset, bytes.data(), bytes.size());
}

inline void Vga::write_window_run_skipping_zeros(std::uint32_t offset, std::span<const std::uint8_t> bytes) {
    offset &= 0xFFFF;
    if (!run_is_a_copy(offset, bytes.size())) return write_window_run_skipping_zeros_singly(offset, bytes);
    picture_dirty_ = true;
    const std::uint8_t planes = seq_[seq_map_mask];
    const std::uint8_t* source = bytes.data();
    for (int p = 0; p < 4; ++p) {
        if ((planes & (1 << p)) == 0) continue;
        std::uint8_t* destination = planes_[p].data() + offset;
        for (std::size_t i = 0; i < bytes.size(); ++i) destination[i] = source[i] != 0 ? source[i] : destination[i];
    }
}

}  // namespace pc
