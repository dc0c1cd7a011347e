/*
 * Routes port accesses to the VGA's units and decides at each retrace whether the frame just
 * finished looks the same as the one before. Writes that can alter the picture set picture_dirty_;
 * latch_start_address consumes that mark, compares the start address and text phase as well, and
 * moves picture_version_ on if anything differs. A missed mark would let an output keep a stale
 * picture, while a needless one only costs a new scan-out.
 */
#include "pc/vga.h"

#include <algorithm>

namespace pc {

Vga::Vga(const Clock& clock) : clock_(clock) {
    for (auto& p : planes_) p.assign(plane_size, 0);
    text_.assign(text_size, 0);
}

void Vga::reset() {
    // The planes are zero from the constructor on, so the 256 KB are cleared only if
    // planes_written_ says a write may have reached them.
    if (planes_written_)
        for (auto& p : planes_) std::fill(p.begin(), p.end(), std::uint8_t{0});
    planes_written_ = false;
    std::fill(text_.begin(), text_.end(), std::uint8_t{0});
    seq_ = {};
    gc_ = {};
    crtc_ = {};
    misc_output_ = 0;
    latches_ = {};
    attr_ = {};
    dac_ = {};
    ++dac_version_;  // on from the last, never back: the entries before are not those of any version after
    displayed_start_ = 0;
    retraces_ = 0;
    picture_dirty_ = true;
    unchanged_ = false;
    picture_version_ = 0;
    text_writes_ = 0;
    last_shown_start_ = 0;
    last_text_phase_ = 0;
}

// --- ports

std::uint8_t Vga::port_in(std::uint16_t port) {
    switch (port) {
    case port::attribute_address: return attr_.index();
    case port::attribute_data_read: return attr_.data();
    case port::sequencer_address: return seq_.index();
    case port::sequencer_data: return seq_.data();
    case port::dac_read_address:
    case port::dac_write_address:
    case port::dac_data: return dac_.port_in(port);
    case port::misc_output_read: return misc_output_;
    case port::graphics_address: return gc_.index();
    case port::graphics_data: return gc_.data();
    case port::crtc_address: return crtc_.index();
    case port::crtc_data: return crtc_.data();
    case port::input_status_1:
        attr_.reset_flip_flop();  // the next 3C0h write is an index again
        return crtc_.input_status_1(clock_.now());
    // Covers the rest of the claimed range, including 3C2h, which is write-only here: its value
    // reads back at 3CCh.
    default: return 0xFF;
    }
}

void Vga::port_out(std::uint16_t port, std::uint8_t value) {
    switch (port) {
    case port::attribute_address:
        // This port takes index and data by turns, so the mark is set for both; the other units'
        // index writes change no register contents and set none.
        attr_.write(value);
        picture_dirty_ = true;
        break;
    case port::misc_output_write:
        misc_output_ = value;
        picture_dirty_ = true;
        break;
    case port::sequencer_address: seq_.set_index(value); break;
    case port::sequencer_data:
        seq_.set_data(value);
        if (seq_.selected() != VgaSequencer::map_mask) picture_dirty_ = true;  // the map mask only steers writes
        break;
    case port::dac_read_address:
    case port::dac_write_address: dac_.port_out(port, value); break;
    case port::dac_data:
        dac_.port_out(port, value);
        picture_dirty_ = true;
        ++dac_version_;
        break;
    case port::graphics_address: gc_.set_index(value); break;
    case port::graphics_data:
        gc_.set_data(value);
        if (gc_.selected() != VgaGraphicsController::read_map_select) picture_dirty_ = true;  // only steers reads
        break;
    case port::crtc_address: crtc_.set_index(value); break;
    case port::crtc_data:
        crtc_.set_data(value);
        // The start address is compared where it is latched.
        if (crtc_.selected() != VgaCrtc::start_address_high && crtc_.selected() != VgaCrtc::start_address_low)
            picture_dirty_ = true;
        break;
    default: break;
    }
}

Picoseconds Vga::answer_holds_until(std::uint16_t port, Picoseconds t, std::uint8_t mask) {
    return port == port::input_status_1 ? crtc_.input_status_holds_until(t, mask) : 0;
}

void Vga::latch_start_address() {
    // The frame announced now shows displayed_start_, with blink and cursor
    // counted from retraces_ (vga_scan_out.cpp): text pictures change with
    // the 8-frame cursor phase, which the 16-frame blink phase follows.
    const bool text = !(attr_.reg(VgaAttributeController::mode_control) & VgaAttributeController::graphics_mode);
    // Retraces 0 to 7 give phase 0, 8 to 15 phase 1, so an untouched text screen gets a new
    // version every 8 frames. Graphics frames stay at 0 and do not age this way.
    const std::uint64_t text_phase = text ? retraces_ / 8 : 0;
    unchanged_ = !picture_dirty_ && displayed_start_ == last_shown_start_ && text_phase == last_text_phase_;
    if (!unchanged_) ++picture_version_;
    picture_dirty_ = false;
    last_shown_start_ = displayed_start_;
    last_text_phase_ = text_phase;

    // Comes after the comparison, which is about the frame that has just ended. If a program moves
    // the start from 0 to 4000h during frame 5, frame 5 still counts as shown from 0, and the
    // change moves the version on when frame 6 is announced. Taking both address bytes once a
    // retrace also keeps a half-written pair from showing in mid-frame.
    displayed_start_ = crtc_.start_address();
    ++retraces_;
}

FrameMode Vga::frame_mode() const {
    // Reads the mode bit as it stands now; unlike the start address, it is not held until a
    // retrace.
    return attr_.reg(VgaAttributeController::mode_control) & VgaAttributeController::graphics_mode ? FrameMode::graphics
                                                                                                   : FrameMode::text;
}

}  // namespace pc
