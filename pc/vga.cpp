// Placeholder until the VGA lands: timing only.
#include "pc/vga.h"

namespace pc {

Vga::Vga(const Clock& clock) : clock_(clock) {
    for (auto& p : planes_) p.assign(plane_size, 0);
    text_.assign(text_size, 0);
}

std::uint8_t Vga::port_in(std::uint16_t port) {
    if (port == 0x3DA) return input_status_1(clock_.now());
    return 0xFF;
}
void Vga::port_out(std::uint16_t, std::uint8_t) {}
void Vga::write_window(std::uint32_t, std::uint8_t) {}
std::uint8_t Vga::read_window(std::uint32_t) const { return 0; }
void Vga::set_mode(std::uint8_t mode, bool) { mode_ = mode; }
FrameMode Vga::frame_mode() const { return mode_ == 0x03 ? FrameMode::text : FrameMode::graphics; }
std::uint16_t Vga::start_address() const { return static_cast<std::uint16_t>(crtc_[0x0C] << 8 | crtc_[0x0D]); }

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
    const std::uint64_t dot = ticks_at(t, dot_clock_hz) % (std::uint64_t{dots_per_line} * lines_per_frame);
    const std::uint64_t line = dot / dots_per_line, column = dot % dots_per_line;
    std::uint8_t v = 0;
    if (line >= retrace_first_line && line <= retrace_last_line) v |= 0x08;
    if (line >= visible_lines || column >= visible_dots) v |= 0x01;
    return v;
}

}  // namespace pc
