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
    case 0x3C4: return seq_.index();
    case 0x3C5: return seq_.data();
    case 0x3C7:
    case 0x3C8:
    case 0x3C9: return dac_.port_in(port);
    case 0x3CC: return misc_output_;
    case 0x3CE: return gc_.index();
    case 0x3CF: return gc_.data();
    case 0x3D4: return crtc_.index();
    case 0x3D5: return crtc_.data();
    case 0x3DA:
        attr_.reset_flip_flop();  // the next 3C0h write is an index again
        return crtc_.input_status_1(clock_.now());
    default: return 0xFF;
    }
}

void Vga::port_out(std::uint16_t port, std::uint8_t value) {
    switch (port) {
    case 0x3C0: attr_.write(value); picture_dirty_ = true; break;
    case 0x3C2: misc_output_ = value; picture_dirty_ = true; break;
    case 0x3C4: seq_.set_index(value); break;
    case 0x3C5:
        seq_.set_data(value);
        if (seq_.selected() != VgaSequencer::map_mask) picture_dirty_ = true;  // the map mask only steers writes
        break;
    case 0x3C7:
    case 0x3C8: dac_.port_out(port, value); break;
    case 0x3C9: dac_.port_out(port, value); picture_dirty_ = true; break;
    case 0x3CE: gc_.set_index(value); break;
    case 0x3CF:
        gc_.set_data(value);
        if (gc_.selected() != VgaGraphicsController::read_map_select) picture_dirty_ = true;  // only steers reads
        break;
    case 0x3D4: crtc_.set_index(value); break;
    case 0x3D5:
        crtc_.set_data(value);
        // The start address is compared where it is latched.
        if (crtc_.selected() != VgaCrtc::start_address_high && crtc_.selected() != VgaCrtc::start_address_low)
            picture_dirty_ = true;
        break;
    default: break;
    }
}

Picoseconds Vga::answer_holds_until(std::uint16_t port, Picoseconds t, std::uint8_t mask) {
    return port == 0x3DA ? crtc_.input_status_holds_until(t, mask) : 0;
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

    displayed_start_ = crtc_.start_address();
    ++retraces_;
}

FrameMode Vga::frame_mode() const {
    return attr_.reg(VgaAttributeController::mode_control) & VgaAttributeController::graphics_mode ? FrameMode::graphics
                                                                                                   : FrameMode::text;
}

}  // namespace pc
