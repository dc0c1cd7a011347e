#include "pc/vga_crtc.h"

namespace pc {

Picoseconds VgaCrtc::next_retrace_start(Picoseconds t) const {
    const std::uint64_t dot = ticks_at(t, dot_clock_hz);
    std::uint64_t frame = dot / dots_per_frame;
    for (;;) {
        const Picoseconds start =
            time_of_tick(frame * dots_per_frame + std::uint64_t{retrace_first_line} * dots_per_line, dot_clock_hz);
        if (start > t) return start;
        ++frame;
    }
}

std::uint8_t VgaCrtc::input_status_1(Picoseconds t) const {
    // Programs poll this port thousands of times a frame, so the answer is
    // kept with the span of time over which it holds (up to the next edge of
    // display enable or retrace); the 128-bit conversion is done once a frame.
    if (t >= status_valid_from_ && t < status_valid_until_) return status_value_;
    if (t < status_frame_start_ || t >= status_frame_end_) {
        const std::uint64_t frame = ticks_at(t, dot_clock_hz) / dots_per_frame;
        status_frame_start_ = time_of_tick(frame * dots_per_frame, dot_clock_hz);
        status_frame_end_ = time_of_tick((frame + 1) * dots_per_frame, dot_clock_hz);
        status_frame_remainder_ = static_cast<std::uint64_t>(static_cast<unsigned __int128>(status_frame_start_) *
                                                             dot_clock_hz % ps_per_second);
    }
    const std::uint64_t dot = (status_frame_remainder_ + (t - status_frame_start_) * dot_clock_hz) / ps_per_second;
    const std::uint64_t line = dot / dots_per_line, column = dot % dots_per_line;
    std::uint8_t v = 0;
    if (line >= retrace_first_line && line <= retrace_last_line) v |= vertical_retrace;
    if (line >= visible_lines || column >= visible_dots) v |= display_disabled;

    std::uint64_t edge;  // the next dot of this frame at which a bit changes
    if (line < visible_lines) edge = line * dots_per_line + (column < visible_dots ? visible_dots : dots_per_line);
    else if (line < retrace_first_line) edge = std::uint64_t{retrace_first_line} * dots_per_line;
    else if (line <= retrace_last_line) edge = std::uint64_t{retrace_last_line + 1} * dots_per_line;
    else edge = dots_per_frame;
    // First picosecond at which dot `edge` of the frame has begun.
    const std::uint64_t num = edge * ps_per_second - status_frame_remainder_;
    status_valid_from_ = t;
    status_valid_until_ = status_frame_start_ + (num + dot_clock_hz - 1) / dot_clock_hz;
    status_value_ = v;
    return v;
}

Picoseconds VgaCrtc::input_status_holds_until(Picoseconds t, std::uint8_t mask) const {
    if (mask & ~vertical_retrace) {
        input_status_1(t);
        return status_valid_until_;
    }
    // Only the retrace bit: it changes where a retrace starts and ends.
    constexpr std::uint64_t first = std::uint64_t{retrace_first_line} * dots_per_line;
    constexpr std::uint64_t after = std::uint64_t{retrace_last_line + 1} * dots_per_line;
    const std::uint64_t dot = ticks_at(t, dot_clock_hz);
    const std::uint64_t frame = dot / dots_per_frame * dots_per_frame, in_frame = dot % dots_per_frame;
    const std::uint64_t edge = in_frame < first   ? frame + first
                               : in_frame < after ? frame + after
                                                  : frame + dots_per_frame + first;
    return time_of_tick(edge, dot_clock_hz);
}

}  // namespace pc
