/*
 * Redirects IRQ 1 on install, keeping the old protected-mode handler and real-mode vector until
 * remove puts both back.
 */
#include "invite/services/keyboard_handler.h"

#include "invite/extender/extender.h"
#include "pc/ports.h"

namespace invite {

KeyboardHandler::KeyboardHandler(pc::Machine& machine, Extender& extender)
    : machine_(machine),
      extender_(extender),
      hand_over_buffer_(extender.reserve_static(Extender::hand_over_routine_size)) {}

void KeyboardHandler::install() {
    // Must be saved before the replacement below; a second install without a remove would save
    // this handler itself.
    old_irq1_handler_ = extender_.irq_vector(1);
    extender_.set_irq_vector(1, [this] { keyboard_handler(); });
    old_vector_9_ = extender_.build_irq_hand_over(1, hand_over_buffer_);
    installed_ = true;
}

void KeyboardHandler::remove() {
    extender_.restore_real_mode_irq_vector(1, old_vector_9_);
    extender_.set_irq_vector(1, old_irq1_handler_);
    installed_ = false;
}

void KeyboardHandler::keyboard_handler() {
    // The value is dropped, but the read frees the keyboard controller to deliver its next byte.
    machine_.in8(pc::port::keyboard_data);
    // Without this the interrupt controller would hold back further IRQ 1s.
    machine_.out8(pc::port::pic1_command, pc::Pic::non_specific_eoi);  // the previous handler is never called
}

}  // namespace invite
