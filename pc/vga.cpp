#include "pc/vga.h"

namespace pc {

Vga::Vga(const Clock& clock) : clock_(clock) {
    for (auto& p : planes_) p.assign(plane_size, 0);
    text_.assign(text_size, 0);
}

// --- ports

std::uint8_t Vga::port_in(std::uint16_t port) {
    switch (port) {
    case 0x3C0: return attr_.index();
    case 0x3C1: return attr_.data();
    case 0x3C4: return seq_index_;
    case 0x3C5: return seq_[seq_index_ & 7];
    case 0x3C7:
    case 0x3C8:
    case 0x3C9: return dac_.port_in(port);
    case 0x3CC: return misc_output_;
    case 0x3CE: return gc_index_;
    case 0x3CF: return gc_[gc_index_ & 15];
    case 0x3D4: return crtc_index_;
    case 0x3D5: return crtc_[crtc_index_ & 31];
    case 0x3DA:
        attr_.reset_flip_flop();  // the next 3C0h write is an index again
        return input_status_1(clock_.now());
    default: return 0xFF;
    }
}

void Vga::port_out(std::uint16_t port, std::uint8_t value) {
    switch (port) {
    case 0x3C0: attr_.write(value); picture_dirty_ = true; break;
    case 0x3C2: misc_output_ = value; picture_dirty_ = true; break;
    case 0x3C4: seq_index_ = value; break;
    case 0x3C5:
        seq_[seq_index_ & 7] = value;
        if ((seq_index_ & 7) != seq_map_mask) picture_dirty_ = true;  // the map mask only steers writes
        break;
    case 0x3C7:
    case 0x3C8: dac_.port_out(port, value); break;
    case 0x3C9: dac_.port_out(port, value); picture_dirty_ = true; break;
    case 0x3CE: gc_index_ = value; break;
    case 0x3CF:
        gc_[gc_index_ & 15] = value;
        update_write_path();
        if ((gc_index_ & 15) != gc_read_map_select) picture_dirty_ = true;  // only steers reads
        break;
    case 0x3D4: crtc_index_ = value; break;
    case 0x3D5: {
        const std::uint8_t index = crtc_index_ & 31;
        crtc_[index] = value;
        // The start address is compared where it is latched.
        if (index != crtc_start_address_high && index != crtc_start_address_low) picture_dirty_ = true;
        break;
    }
    default: break;
    }
}

Picoseconds Vga::answer_holds_until(std::uint16_t port, Picoseconds t, std::uint8_t mask) {
    if (port != 0x3DA) return 0;
    if (mask & ~vertical_retrace) {
        input_status_1(t);
        return status_valid_until_;
    }
    // Only the retrace bit: it changes where a retrace starts and ends.
    constexpr std::uint64_t frame_dots = std::uint64_t{dots_per_line} * lines_per_frame;
    constexpr std::uint64_t first = std::uint64_t{retrace_first_line} * dots_per_line;
    constexpr std::uint64_t after = std::uint64_t{retrace_last_line + 1} * dots_per_line;
    const std::uint64_t dot = ticks_at(t, dot_clock_hz);
    const std::uint64_t frame = dot / frame_dots * frame_dots, in_frame = dot % frame_dots;
    const std::uint64_t edge = in_frame < first ? frame + first : in_frame < after ? frame + after : frame + frame_dots + first;
    return time_of_tick(edge, dot_clock_hz);
}

std::uint16_t Vga::start_address() const {
    return static_cast<std::uint16_t>(crtc_[crtc_start_address_high] << 8 | crtc_[crtc_start_address_low]);
}

void Vga::latch_start_address() {
    // The frame announced now shows displayed_start_, with blink and cursor
    // counted from retraces_ (vga_scan_out.cpp): text pictures change with
    // the 8-frame cursor phase, which the 16-frame blink phase follows.
    const bool text = !(attr_.reg(VgaAttributeController::mode_control) & VgaAttributeController::graphics_mode);
    const std::uint64_t text_phase = text ? retraces_ / 8 : 0;
    unchanged_ = !picture_dirty_ && displayed_start_ == last_shown_start_ && text_phase == last_text_phase_;
    if (!unchanged_) ++picture_version_;
    picture_dirty_ = false;
    last_shown_start_ = displayed_start_;
    last_text_phase_ = text_phase;

    displayed_start_ = start_address();
    ++retraces_;
}

FrameMode Vga::frame_mode() const {
    return attr_.reg(VgaAttributeController::mode_control) & VgaAttributeController::graphics_mode ? FrameMode::graphics
                                                                                                   : FrameMode::text;
}

// --- timing

Picoseconds Vga::next_retrace_start(Picoseconds t) const {
    const std::uint64_t frame_dots = std::uint64_t{dots_per_line} * lines_per_frame;
    const std::uint64_t dot = ticks_at(t, dot_clock_hz);
    std::uint64_t frame = dot / frame_dots;
    for (;;) {
        const Picoseconds start = time_of_tick(frame * frame_dots + std::uint64_t{retrace_first_line} * dots_per_line, dot_clock_hz);
        if (start > t) return start;
        ++frame;
    }
}

std::uint8_t Vga::input_status_1(Picoseconds t) const {
    // Programs poll this port thousands of times a frame, so the answer is
    // kept with the span of time over which it holds (up to the next edge of
    // display enable or retrace); the 128-bit conversion is done once a frame.
    if (t >= status_valid_from_ && t < status_valid_until_) return status_value_;
    constexpr std::uint64_t frame_dots = std::uint64_t{dots_per_line} * lines_per_frame;
    if (t < status_frame_start_ || t >= status_frame_end_) {
        const std::uint64_t frame = ticks_at(t, dot_clock_hz) / frame_dots;
        status_frame_start_ = time_of_tick(frame * frame_dots, dot_clock_hz);
        status_frame_end_ = time_of_tick((frame + 1) * frame_dots, dot_clock_hz);
        status_frame_remainder_ = static_cast<std::uint64_t>(
            static_cast<unsigned __int128>(status_frame_start_) * dot_clock_hz % ps_per_second);
    }
    const std::uint64_t dot = (status_frame_remainder_ + (t - status_frame_start_) * dot_clock_hz) / ps_per_second;
    const std::uint64_t line = dot / dots_per_line, column = dot % dots_per_line;
    std::uint8_t v = 0;
    if (line >= retrace_first_line && line <= retrace_last_line) v |= vertical_retrace;
    if (line >= visible_lines || column >= visible_dots) v |= display_disabled;

    std::uint64_t edge;  // the next dot of this frame at which a bit changes
    if (line < visible_lines)
        edge = line * dots_per_line + (column < visible_dots ? visible_dots : dots_per_line);
    else if (line < retrace_first_line)
        edge = std::uint64_t{retrace_first_line} * dots_per_line;
    else if (line <= retrace_last_line)
        edge = std::uint64_t{retrace_last_line + 1} * dots_per_line;
    else
        edge = frame_dots;
    // First picosecond at which dot `edge` of the frame has begun.
    const std::uint64_t num = edge * ps_per_second - status_frame_remainder_;
    status_valid_from_ = t;
    status_valid_until_ = status_frame_start_ + (num + dot_clock_hz - 1) / dot_clock_hz;
    status_value_ = v;
    return v;
}

}  // namespace pc
