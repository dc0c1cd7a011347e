// The frame timer: PIT channel 0 as a one-shot re-armed at every vertical
// retrace, so that IRQ 0 comes once per displayed frame and advances the
// frame counter. Both the protected-mode and the real-mode handler work on
// one reload count.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace invite {

class Extender;

class FrameTimer {
public:
    static constexpr std::uint16_t initial_reload_count = 0x4100;
    // Calibration sets the reload count this many ticks short of a frame, so
    // that the first interrupt comes before the retrace.
    static constexpr std::uint16_t calibration_lead = 0xC0;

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
    bool installed() const { return installed_; }

private:
    void calibrate();
    void protected_mode_handler();
    void real_mode_handler();
    // Steps 1 to 4 of both handlers: the status read, the +1 / -7
    // adjustment, the wait for the retrace start and the re-arming.
    void adjust_and_rearm(std::uint32_t reload_count_linear);
    void wait_for_retrace_start();

    pc::Machine& machine_;
    Extender& extender_;
    // Shared with the interrupt handlers. They live in the program image:
    // the real-mode handler reaches them by segment and offset.
    std::uint32_t frame_counter_offset_ = 0;  // program offset, 32 bits
    std::uint32_t reload_count_offset_ = 0;   // program offset, 16 bits
    // The real-mode handler's code area: it holds the far pointers to the
    // frame counter (00h) and the reload count (04h) that Install gives it.
    std::uint32_t real_mode_handler_offset_ = 0;
    std::uint8_t last_seen_frame_ = 0;
    bool installed_ = false;
    // saved for removal
    pc::FarPointer old_vector_8_;
    pc::IrqHandler old_irq0_handler_;
};

}  // namespace invite
