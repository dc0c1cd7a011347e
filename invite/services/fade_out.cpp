#include "invite/services/fade_out.h"

#include "invite/services/frame_timer.h"
#include "invite/music/sound_system.h"
#include "pc/machine.h"
#include "pc/ports.h"

namespace invite {

FadeOut::FadeOut(pc::Machine& machine, SoundSystem& sound, std::function<void()> shutdown_sequence)
    : machine_(machine), sound_(sound), shutdown_sequence_(std::move(shutdown_sequence)) {}

void FadeOut::start_fade_out() {
    fade_out_flag_ = 1;
    sound_.begin_music_fade(2);
    // Capture the DAC as it stands: while ESC is held this runs every frame,
    // and the palette then holds what the last step wrote.
    machine_.out8(pc::port::dac_read_address, 0x00);
    for (std::uint8_t& component : fade_out_palette_) component = machine_.in8(pc::port::dac_data);
}

void FadeOut::fade_out_step() {
    for (std::uint8_t& component : fade_out_palette_)
        if (component != 0) --component;
    machine_.out8(pc::port::dac_write_address, 0x00);
    for (const std::uint8_t component : fade_out_palette_) machine_.out8(pc::port::dac_data, component);
    sound_.master_volume = static_cast<std::uint8_t>(fade_out_steps_left_ >> 2);
    if (--fade_out_steps_left_ == 0) shutdown_sequence_();
}

void FadeOut::run_to_end(FrameTimer& timer) {
    for (;;) {
        timer.wait_for_next_frame();
        fade_out_step();
    }
}

}  // namespace invite
