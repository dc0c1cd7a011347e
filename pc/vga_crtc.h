// The VGA's CRT controller: where the picture starts in video memory, the
// line pitch, the text cursor, and the timing of every frame.
//
//   3D4h  index (bits 0..4); reads back
//   3D5h  data of the current index
//   index 0Ah  cursor start (bit 5 cursor off), 0Bh cursor end
//   index 0Ch/0Dh  start address high/low: taken at the start of each
//              vertical retrace for the frame that follows
//   index 0Eh/0Fh  cursor location high/low
//   index 13h  offset: a line is offset * 2 bytes (text: cells) after the one above
//   index 14h  underline location (bit 6 doubleword), 17h mode control (stored)
//   3DAh  input status #1: bit 0 display not drawing, bit 3 vertical retrace
//
// Timing of the 320x200 and text modes: 25.175 MHz dot clock, 800 dots by
// 449 lines, 125875/1796 (about 70.086) frames a second; retrace during
// lines 412 and 413; bit 0 set in each line's horizontal blanking (dots
// 640..799) and from line 400 on. Mode 12h keeps this timing too (it is only
// shown for a moment between mode sets).
#pragma once

#include <cstdint>
#include <numeric>

#include "pc/clock.h"
#include "pc/vga_indexed_registers.h"

namespace pc {

// Where the beam is: the scan line of the frame's 449 (0..399 drawn,
// 412..413 the vertical retrace) and the dot of the line's 800 (0..639 drawn).
struct BeamPlace {
    int line = 0;
    int dot = 0;
    bool operator==(const BeamPlace&) const = default;
};

class VgaCrtc : public VgaIndexedRegisters<32> {
public:
    static constexpr std::uint64_t dot_clock_hz = 25'175'000;
    static constexpr int dots_per_line = 800;
    static constexpr int lines_per_frame = 449;
    static constexpr int retrace_first_line = 412;
    static constexpr int retrace_last_line = 413;
    static constexpr int visible_lines = 400;
    static constexpr int visible_dots = 640;
    static constexpr std::uint64_t dots_per_frame = std::uint64_t{dots_per_line} * lines_per_frame;
    // Frames a second: the dot clock over the dots of a frame, in lowest
    // terms. Everything that keeps time by frames (pacing, recordings,
    // benchmarks) takes the rate from here.
    static constexpr std::uint64_t frame_rate_numerator = dot_clock_hz / std::gcd(dot_clock_hz, dots_per_frame);
    static constexpr std::uint64_t frame_rate_denominator = dots_per_frame / std::gcd(dot_clock_hz, dots_per_frame);
    static constexpr double frames_per_second = static_cast<double>(frame_rate_numerator) / frame_rate_denominator;

    static constexpr std::uint8_t cursor_start = 0x0A;
    static constexpr std::uint8_t cursor_disable = 0x20;
    static constexpr std::uint8_t cursor_end = 0x0B;
    static constexpr std::uint8_t start_address_high = 0x0C;
    static constexpr std::uint8_t start_address_low = 0x0D;
    static constexpr std::uint8_t cursor_location_high = 0x0E;
    static constexpr std::uint8_t cursor_location_low = 0x0F;
    static constexpr std::uint8_t offset = 0x13;
    static constexpr std::uint8_t underline_location = 0x14;
    static constexpr std::uint8_t mode_control = 0x17;
    // Input status #1 bits.
    static constexpr std::uint8_t display_disabled = 0x01;
    static constexpr std::uint8_t vertical_retrace = 0x08;

    std::uint16_t start_address() const {
        return static_cast<std::uint16_t>(registers_[start_address_high] << 8 | registers_[start_address_low]);
    }
    std::uint16_t cursor_location() const {
        return static_cast<std::uint16_t>(registers_[cursor_location_high] << 8 | registers_[cursor_location_low]);
    }
    // Bytes (text: cells) from one line to the next.
    std::uint32_t pitch() const { return registers_[offset] * 2u; }

    // Timing (vga_crtc.cpp). Where the beam is at time t.
    static BeamPlace beam_at(Picoseconds t) {
        const std::uint64_t in_frame = ticks_at(t, dot_clock_hz) % dots_per_frame;
        return {static_cast<int>(in_frame / dots_per_line), static_cast<int>(in_frame % dots_per_line)};
    }
    // The first picosecond after `t` at which a vertical retrace starts.
    Picoseconds next_retrace_start(Picoseconds t) const;
    std::uint8_t input_status_1(Picoseconds t) const;
    // The first picosecond after `t` at which the bits `mask` of input
    // status #1 may read otherwise than at `t`.
    Picoseconds input_status_holds_until(Picoseconds t, std::uint8_t mask) const;

private:
    // input_status_1's cache of the frame that time t lies in
    mutable Picoseconds status_frame_start_ = 1, status_frame_end_ = 0;
    mutable std::uint64_t status_frame_remainder_ = 0;
    mutable Picoseconds status_valid_from_ = 1, status_valid_until_ = 0;
    mutable std::uint8_t status_value_ = 0;
};

}  // namespace pc
