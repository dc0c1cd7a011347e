// The VGA: 256 KB of planar memory behind the window at A0000h, its units
// and the scan-out of frames.
//
//   3C0h/3C1h  attribute controller (vga_attribute.h)
//   3C2h       miscellaneous output (write); 3CCh reads it back
//   3C4h/3C5h  sequencer (vga_sequencer.h)
//   3C7h..3C9h DAC (vga_dac.h)
//   3CEh/3CFh  graphics controller (vga_graphics_controller.h)
//   3D4h/3D5h  CRTC, and its timing (vga_crtc.h)
//   3DAh       input status #1 (vga_crtc.h); reading it resets the
//              attribute flip-flop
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
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/ports.h"
#include "pc/sinks.h"
#include "pc/text_mode.h"
#include "pc/vga_attribute.h"
#include "pc/vga_crtc.h"
#include "pc/vga_dac.h"
#include "pc/vga_graphics_controller.h"
#include "pc/vga_scan_out_256.h"
#include "pc/vga_sequencer.h"

namespace pc {

// An RGB picture as the monitor shows it: 320x200 for 256-colour frames,
// 640x480 for mode 12h, 640x400 (80x25 cells of 8x16) for text frames,
// 8 bits a component.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width * height * 3, row by row
};

// Takes a picture a band of whole rows at a time, top to bottom
// (Vga::scan_out_bands).
class PictureBands {
public:
    virtual ~PictureBands() = default;
    // `rgb` is `rows` rows of `width` pixels, 3 bytes each; it lasts until
    // the call returns.
    virtual void band(const std::uint8_t* rgb, int width, int rows) = 0;
};

class Vga final : public PortDevice {
public:
    static constexpr std::uint32_t plane_size = 0x10000;

    explicit Vga(const Clock& clock);

    std::vector<PortRange> ports() const override { return {{port::attribute_address, port::vga_last}}; }
    std::uint8_t port_in(std::uint16_t port) override;
    void port_out(std::uint16_t port, std::uint8_t value) override;
    // Input status #1 holds until the next edge of display enable (bit 0) or
    // of retrace (bit 3), whichever the mask asks about.
    Picoseconds answer_holds_until(std::uint16_t port, Picoseconds t, std::uint8_t mask) override;
    // Power-on: every register and DAC entry 0, video memory cleared, the
    // frame count and the picture mark as a new card has them. (The BIOS's
    // mode set then makes the card show text.)
    void reset() override;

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
    // A string store to the window: `length` bytes of `value` from `offset`
    // on, the same as that many single writes.
    void fill_window_run(std::uint32_t offset, std::uint32_t length, std::uint8_t value);

    // Colour text memory at B8000h (offset 0..7FFFh).
    // Writing through the pointer counts as changing the picture, and as a
    // write of text memory (text_writes counts them).
    std::uint8_t* text_memory() {
        picture_dirty_ = true;
        ++text_writes_;
        return text_.data();
    }
    std::uint64_t text_writes() const { return text_writes_; }
    const std::uint8_t* text_memory() const { return text_.data(); }
    static constexpr std::uint32_t text_size = 0x8000;

    // The cell of the text cursor, from the CRTC's cursor location (0Eh/0Fh)
    // and its offset (13h: cells a row, in words).
    int cursor_row() const { return cursor_location() / cells_per_row(); }
    int cursor_column() const { return cursor_location() % cells_per_row(); }
    // Text or graphics, by the attribute mode control.
    FrameMode frame_mode() const;

    // Timing, from the CRTC. The first picosecond after `t` at which a
    // vertical retrace starts.
    Picoseconds next_retrace_start(Picoseconds t) const { return crtc_.next_retrace_start(t); }
    std::uint8_t input_status_1(Picoseconds t) const { return crtc_.input_status_1(t); }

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
    std::uint16_t start_address() const { return crtc_.start_address(); }
    // Vertical retraces so far. The frame announced at a retrace is frame
    // retraces() - 1; text blink follows it (vga_scan_out.cpp).
    std::uint64_t retraces() const { return retraces_; }

    // Renders the frame shown from `start`: memory and DAC as they stand now.
    void scan_out(std::uint16_t start, Picture& out) const;
    // The same pixels, made a few rows at a time in a small buffer and each
    // band handed to `to` as it is made: for an output that reads every row
    // once (a CRC), which then finds it still in the cache, and keeps none.
    void scan_out_bands(std::uint16_t start, PictureBands& to) const;
    // The CRC-32 (zlib's) of scan_out's RGB bytes, folded as the scan makes
    // them, where it can (256 colours, on a CPU with the vector scan and
    // carry-less multiplies of vectors); false, with nothing done, elsewhere.
    bool scan_out_crc(std::uint16_t start, std::uint32_t& crc) const;
    // A 256-colour frame as the DAC entries its pixels show (320x200, a byte
    // a pixel, row by row: scan_out's pixels are those entries' colours);
    // false, with nothing rendered, when the frame is text or 16 colours.
    bool scan_out_dac_indices(std::uint16_t start, std::vector<std::uint8_t>& out) const;
    // The 256 DAC entries, 6-bit red, green, blue.
    const std::array<std::uint8_t, 768>& dac() const { return dac_.entries(); }
    // Moves on whenever an entry may have changed (a write to the data port,
    // a palette load): equal versions, the same entries (an output may keep
    // what it made of them).
    std::uint64_t dac_version() const { return dac_version_; }
    // A whole palette as the BIOS loads it: what 00h to the DAC write index
    // and then the 768 components to the data port leave (every entry, the
    // write index wrapped back to 0), in one step.
    void load_palette(const std::array<std::uint8_t, 768>& rgb) {
        dac_.port_out(port::dac_write_address, 0);
        dac_.load(0, rgb.data(), 256);
        picture_dirty_ = true;
        ++dac_version_;
    }

    // Register state for tests and the scan-out.
    std::uint8_t sequencer(std::uint8_t index) const { return seq_.reg(index); }
    std::uint8_t graphics(std::uint8_t index) const { return gc_.reg(index); }
    std::uint8_t crtc(std::uint8_t index) const { return crtc_.reg(index); }
    std::uint8_t attribute(std::uint8_t index) const { return attr_.reg(index); }
    std::uint8_t misc_output() const { return misc_output_; }
    const VgaDac& dac_state() const { return dac_; }
    // The index ports as they stand.
    std::uint8_t sequencer_index() const { return seq_.index(); }
    std::uint8_t graphics_index() const { return gc_.index(); }
    std::uint8_t crtc_index() const { return crtc_.index(); }
    std::uint8_t attribute_index() const { return attr_.index(); }
    const std::uint8_t* plane(int p) const { return planes_[p].data(); }

private:
    // Whether a run at `offset` of `length` bytes may be copied into each
    // plane in the map mask: unchained, inside the window, and bytes that
    // pass the graphics controller unchanged.
    bool run_is_a_copy(std::uint32_t offset, std::size_t length) const {
        return gc_.passes_bytes_through() && !seq_.chained() && offset + length <= plane_size;
    }
    int cursor_location() const { return crtc_.cursor_location(); }
    int cells_per_row() const { return crtc_.pitch() != 0 ? static_cast<int>(crtc_.pitch()) : text_columns; }
    void write_window_run_singly(std::uint32_t offset, std::span<const std::uint8_t> bytes);
    void write_window_run_skipping_zeros_singly(std::uint32_t offset, std::span<const std::uint8_t> bytes);
    // One frame's scan-out, set up once (colours, blink, cursor) and made
    // any rows at a time (vga_scan_out.cpp).
    class FrameScan;
    // The 256-colour scan's tables for the DAC as it stands: made again only
    // once its version has moved on (a DAC often stays for many frames).
    const LineScan256& line_scan_256() const;

    const Clock& clock_;
    std::array<std::vector<std::uint8_t>, 4> planes_;
    std::vector<std::uint8_t> text_;
    VgaSequencer seq_;
    VgaGraphicsController gc_;
    VgaCrtc crtc_;
    std::uint8_t misc_output_ = 0;
    mutable std::array<std::uint8_t, 4> latches_{};  // loaded by every read of the window
    VgaAttributeController attr_;
    VgaDac dac_;
    std::uint16_t displayed_start_ = 0;
    std::uint64_t retraces_ = 0;
    // The mark: something the scan-out reads has changed since the last frame.
    bool picture_dirty_ = true;
    // Whether a CPU write may have reached the planes since they were last
    // all zero (at power-on, or after a fill of all four with zeros): a
    // fill with zeros finds nothing to do while they are still blank.
    bool planes_written_ = false;
    bool unchanged_ = false;
    std::uint64_t picture_version_ = 0;
    std::uint64_t text_writes_ = 0;
    std::uint16_t last_shown_start_ = 0;
    std::uint64_t last_text_phase_ = 0;
    std::uint64_t dac_version_ = 0;
    mutable std::unique_ptr<LineScan256> line_scan_;  // on the heap: its tables are aligned for vectors
    mutable std::uint64_t line_scan_version_ = 0;
};

// The runs are inline: the programs write hundreds of short runs of fixed
// length a frame, and a copy of known length is what keeps them fast.
inline void Vga::write_window_run(std::uint32_t offset, std::span<const std::uint8_t> bytes) {
    offset &= 0xFFFF;
    if (!run_is_a_copy(offset, bytes.size())) return write_window_run_singly(offset, bytes);
    picture_dirty_ = planes_written_ = true;
    const std::uint8_t planes = seq_.planes_written();
    for (int p = 0; p < 4; ++p)
        if (planes & (1 << p)) std::memcpy(planes_[p].data() + offset, bytes.data(), bytes.size());
}

inline void Vga::write_window_run_skipping_zeros(std::uint32_t offset, std::span<const std::uint8_t> bytes) {
    offset &= 0xFFFF;
    if (!run_is_a_copy(offset, bytes.size())) return write_window_run_skipping_zeros_singly(offset, bytes);
    picture_dirty_ = planes_written_ = true;
    const std::uint8_t planes = seq_.planes_written();
    const std::size_t n = bytes.size();
    const std::uint8_t* source = bytes.data();
    for (int p = 0; p < 4; ++p) {
        if ((planes & (1 << p)) == 0) continue;
        std::uint8_t* destination = planes_[p].data() + offset;
        for (std::size_t i = 0; i < n; ++i) destination[i] = source[i] != 0 ? source[i] : destination[i];
    }
}

}  // namespace pc
