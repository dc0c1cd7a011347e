// The frame timer: PIT channel 0 as a one-shot re-armed at every vertical
// retrace, so that IRQ 0 comes once per displayed frame and advances the
// frame counter. Both the protected-mode and the real-mode handler work on
// one reload count.
#pragma once

#include <cstdint>

namespace pc { class Machine; }

namespace invite {

class Extender;

class FrameTimer {
public:
    static constexpr std::uint16_t initial_reload_count = 0x4100;

    FrameTimer(pc::Machine& machine, Extender& extender);

    void install();
    void remove();

    // Spins (idling the machine) until the counter's low byte differs from
    // the last seen frame, then remembers the new low byte.
    void wait_for_next_frame();
    // Takes the counter's current low byte as the last seen frame.
    void resynchronise_frame_wait();

    std::uint32_t frame_counter() const;
    std::uint16_t reload_count() const;
    std::uint8_t last_seen_frame() const { return last_seen_frame_; }
    bool installed() const { return installed_; }

private:
    void protected_mode_handler();
    void real_mode_handler();
    void adjust_and_rearm();

    pc::Machine& machine_;
    Extender& extender_;
    // Shared with the interrupt handlers; they live in the program image so
    // that the real-mode handler reaches them by segment and offset.
    std::uint32_t frame_counter_offset_ = 0;  // program offset of the frame counter
    std::uint32_t reload_count_offset_ = 0;   // program offset of the reload count
    std::uint8_t last_seen_frame_ = 0;
    bool installed_ = false;
    // saved for removal
    std::uint32_t old_vector_8_ = 0;
    std::uint32_t old_irq0_handler_ = 0;
};

}  // namespace invite
