#include "invite/services/video.h"

#include "invite/extender/extender.h"
#include "invite/services/fade_out.h"
#include "invite/services/frame_timer.h"
#include "pc/machine.h"
#include "pc/ports.h"

namespace invite {

namespace {
using pc::port::crtc_address, pc::port::dac_data, pc::port::dac_write_address, pc::port::graphics_address,
    pc::port::sequencer_address;
}  // namespace

Video::Video(pc::Machine& machine, Extender& extender, FrameTimer& timer, FadeOut& fade_out)
    : machine_(machine), extender_(extender), timer_(timer), fade_out_(fade_out) {}

void Video::set_video_mode() {
    RegisterBlock regs = extender_.register_block();
    regs.set_ax(0x0012);
    extender_.real_mode_interrupt(0x10, regs.offset());
    regs.set_ax(0x0013);
    extender_.real_mode_interrupt(0x10, regs.offset());
    machine_.out16(sequencer_address, 0x0604);  // memory mode: chain-4 and odd/even off
    machine_.out16(graphics_address, 0x4005);   // graphics mode: 256-colour shift, write mode 0
    machine_.out16(crtc_address, 0x0014);       // underline location: doubleword addressing off
    machine_.out16(crtc_address, 0xE317);       // mode control: byte addressing
}

void Video::set_display_start(std::uint16_t start) {
    // High byte first; the display takes the new start at the next frame.
    machine_.out16(crtc_address, static_cast<std::uint16_t>((start & 0xFF00) | 0x0C));
    machine_.out16(crtc_address, static_cast<std::uint16_t>(((start & 0x00FF) << 8) | 0x0D));
}

void Video::select_planes(std::uint8_t mask) {
    machine_.out16(sequencer_address, static_cast<std::uint16_t>((mask << 8) | 0x02));  // map mask
}

void Video::set_palette_entries(std::uint8_t first, std::span<const std::uint8_t> rgb) {
    machine_.out8(dac_write_address, first);
    const std::size_t entries = rgb.size() / 3;
    for (std::size_t i = 0; i < entries * 3; ++i) machine_.out8(dac_data, rgb[i]);
}

void Video::planar_copy(std::span<const std::uint8_t> image, int width, int height, std::uint16_t destination) {
    const int bytes_per_line = width / 4;
    for (int p = 0; p < 4; ++p) {
        select_planes(static_cast<std::uint8_t>(1 << p));
        for (int y = 0; y < height; ++y)
            for (int b = 0; b < bytes_per_line; ++b)
                write(destination + 80u * static_cast<std::uint32_t>(y) + static_cast<std::uint32_t>(b),
                      image[static_cast<std::size_t>(width * y + 4 * b + p)]);
    }
}

void Video::page_flip_step() {
    set_display_start(draw_page_);  // the page drawn during the previous frame
    // Always a fresh change of the counter, even if one came during the
    // frame's computation.
    timer_.resynchronise_frame_wait();
    timer_.wait_for_next_frame();
    if (fade_out_.fading()) fade_out_.fade_out_step();
    draw_page_ = draw_page_ != 0 ? 0 : 0x7D00;
}

void Video::write(std::uint32_t offset, std::uint8_t value) { machine_.write8(window + offset, value); }

}  // namespace invite
