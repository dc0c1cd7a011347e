// The intro's IRQ 1 handler: it acknowledges every key and discards it, so
// that nothing reaches the BIOS keyboard buffer while the intro runs. ESC is
// seen only by reading port 60h, which keeps the last scan code.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace invite {

class Extender;

class KeyboardHandler {
public:
    KeyboardHandler(pc::Machine& machine, Extender& extender);

    void install();
    void remove();
    bool installed() const { return installed_; }

private:
    void keyboard_handler();

    pc::Machine& machine_;
    Extender& extender_;
    // The 21-byte buffer for the extender's real-mode hand-over routine.
    std::uint32_t hand_over_buffer_ = 0;
    bool installed_ = false;
    // saved for removal
    pc::IrqHandler old_irq1_handler_;
    pc::FarPointer old_vector_9_;
};

}  // namespace invite
