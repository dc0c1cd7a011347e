#include "invite/services/frame_timer.h"

#include "invite/extender/extender.h"
#include "pc/ports.h"

namespace invite {

namespace {
using pc::port::input_status_1, pc::port::pit_channel_0, pc::port::pit_mode_command;
constexpr std::uint8_t vertical_retrace = pc::VgaCrtc::vertical_retrace;
}  // namespace

FrameTimer::FrameTimer(pc::Machine& machine, Extender& extender)
    : machine_(machine),
      extender_(extender),
      frame_counter_offset_(extender.reserve_static(4)),
      reload_count_offset_(extender.reserve_static(2)),
      real_mode_handler_offset_(extender.reserve_static(16)) {
    extender_.write16(reload_count_offset_, initial_reload_count);
}

std::uint32_t FrameTimer::frame_counter() const { return extender_.read32(frame_counter_offset_); }
std::uint16_t FrameTimer::reload_count() const { return extender_.read16(reload_count_offset_); }

void FrameTimer::install() {
    const std::uint16_t state = extender_.dpmi_virtual_interrupt_state(0x0900);

    // The real-mode handler's view of the shared values.
    const pc::FarPointer counter = extender_.real_mode_pointer(frame_counter_offset_);
    const pc::FarPointer reload = extender_.real_mode_pointer(reload_count_offset_);
    const std::uint32_t code = extender_.linear(real_mode_handler_offset_);
    machine_.write16(code + 0, counter.offset);
    machine_.write16(code + 2, counter.segment);
    machine_.write16(code + 4, reload.offset);
    machine_.write16(code + 6, reload.segment);

    // Entry 8 of the real-mode vector table, through the zero-based selector.
    old_vector_8_ = {machine_.read16(0x20), machine_.read16(0x22)};
    const pc::FarPointer handler = machine_.place_routine(code, [this](pc::Registers&) { real_mode_handler(); });
    machine_.write16(0x20, handler.offset);
    machine_.write16(0x22, handler.segment);

    old_irq0_handler_ = extender_.irq_vector(0);
    extender_.set_irq_vector(0, [this] { protected_mode_handler(); });

    machine_.out8(pit_mode_command, 0x30);  // channel 0, low then high byte, mode 0
    machine_.out8(pit_channel_0, 0x00);
    machine_.out8(pit_channel_0, 0x41);

    calibrate();
    installed_ = true;
    extender_.dpmi_virtual_interrupt_state(state);
}

void FrameTimer::remove() {
    const std::uint16_t state = extender_.dpmi_virtual_interrupt_state(0x0900);
    machine_.write16(0x20, old_vector_8_.offset);
    machine_.write16(0x22, old_vector_8_.segment);
    extender_.set_irq_vector(0, old_irq0_handler_);
    machine_.out8(pit_mode_command, 0x36);  // channel 0, low then high byte, mode 3
    machine_.out8(pit_channel_0, 0x00);
    machine_.out8(pit_channel_0, 0x00);  // 0 = 65536: the BIOS's 18.2 Hz
    installed_ = false;
    extender_.dpmi_virtual_interrupt_state(state);
}

void FrameTimer::wait_for_retrace_start() {
    machine_.in8_while(input_status_1, vertical_retrace, vertical_retrace);
    machine_.in8_while(input_status_1, vertical_retrace, 0);
}

void FrameTimer::calibrate() {
    const std::uint16_t state = extender_.dpmi_virtual_interrupt_state(0x0900);
    machine_.out8(pit_mode_command, 0x30);
    wait_for_retrace_start();
    machine_.out8(pit_channel_0, 0x00);  // counts down from 65536
    machine_.out8(pit_channel_0, 0x00);
    wait_for_retrace_start();  // one whole frame
    const std::uint8_t low = machine_.in8(pit_channel_0);
    const std::uint8_t high = machine_.in8(pit_channel_0);
    const std::uint16_t remaining = static_cast<std::uint16_t>(low | (high << 8));
    const std::uint16_t reload = static_cast<std::uint16_t>(0 - remaining - calibration_lead);
    extender_.write16(reload_count_offset_, reload);
    // Arm at the end of this retrace: the first interrupt comes one frame
    // less 192 ticks later, shortly before the next retrace starts.
    machine_.in8_while(input_status_1, vertical_retrace, 0);
    machine_.in8_while(input_status_1, vertical_retrace, vertical_retrace);
    machine_.out8(pit_channel_0, static_cast<std::uint8_t>(reload));
    machine_.out8(pit_channel_0, static_cast<std::uint8_t>(reload >> 8));
    extender_.dpmi_virtual_interrupt_state(state);
}

void FrameTimer::adjust_and_rearm(std::uint32_t reload_linear) {
    const std::uint8_t status = machine_.in8(input_status_1);
    std::uint16_t reload = machine_.read16(reload_linear);
    // Early (before the retrace) lengthens the count by one tick; late
    // (inside it) shortens it by seven.
    reload = static_cast<std::uint16_t>((status & vertical_retrace) ? reload - 7 : reload + 1);
    machine_.write16(reload_linear, reload);
    machine_.in8_while(input_status_1, vertical_retrace, 0);
    // In mode 0 a new count restarts the one-shot.
    machine_.out8(pit_channel_0, static_cast<std::uint8_t>(reload));
    machine_.out8(pit_channel_0, static_cast<std::uint8_t>(reload >> 8));
}

void FrameTimer::protected_mode_handler() {
    adjust_and_rearm(extender_.linear(reload_count_offset_));
    machine_.out8(pc::port::pic1_command, pc::Pic::non_specific_eoi);
    // The counter is advanced with interrupts enabled, after the EOI; the
    // previous IRQ 0 handler is never called.
    machine_.sti();
    extender_.write32(frame_counter_offset_, extender_.read32(frame_counter_offset_) + 1);
}

void FrameTimer::real_mode_handler() {
    // Entered through vector 8 when IRQ 0 comes in real mode (a DOS call made
    // through the extender); it finds the shared values by the far pointers
    // in its code area, and touches no register of the interrupted code.
    const std::uint32_t code = extender_.linear(real_mode_handler_offset_);
    const pc::FarPointer counter{machine_.read16(code + 0), machine_.read16(code + 2)};
    const pc::FarPointer reload{machine_.read16(code + 4), machine_.read16(code + 6)};
    adjust_and_rearm(reload.linear());
    machine_.write32(counter.linear(), machine_.read32(counter.linear()) + 1);
    machine_.out8(pc::port::pic1_command, pc::Pic::non_specific_eoi);
}

void FrameTimer::wait_for_next_frame() {
    while (extender_.read8(frame_counter_offset_) == last_seen_frame_) machine_.idle();
    last_seen_frame_ = extender_.read8(frame_counter_offset_);
}

void FrameTimer::resynchronise_frame_wait() { last_seen_frame_ = extender_.read8(frame_counter_offset_); }

}  // namespace invite
