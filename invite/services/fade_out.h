// ESC's way out: the 64-step fade of palette and music, then the shutdown.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace pc {
class Machine;
}

namespace invite {

class FrameTimer;
class SoundSystem;

class FadeOut {
public:
    FadeOut(pc::Machine& machine, SoundSystem& sound, std::function<void()> shutdown_sequence);

    // Sets the fade-out flag, begins the music fade and captures the DAC.
    void start_fade_out();
    // One step a frame: darkens the captured palette, lowers the master
    // volume; the 64th step runs the shutdown sequence and does not return.
    void fade_out_step();
    // The steps left, one each frame, to the end of the program.
    [[noreturn]] void run_to_end(FrameTimer& timer);

    bool fading() const { return fade_out_flag_ == 1; }
    std::uint8_t fade_out_flag() const { return fade_out_flag_; }
    std::uint8_t steps_left() const { return fade_out_steps_left_; }

private:
    pc::Machine& machine_;
    SoundSystem& sound_;
    std::function<void()> shutdown_sequence_;
    std::uint8_t fade_out_flag_ = 0;
    std::array<std::uint8_t, 768> fade_out_palette_{};
    std::uint8_t fade_out_steps_left_ = 0x40;
};

}  // namespace invite
