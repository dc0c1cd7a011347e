#include "pc/pit.h"
#include "pc/ports.h"

namespace pc {

Pit::Pit(const Clock& clock, std::function<void(Picoseconds)> arm, std::function<void()> irq0)
    : clock_(clock), arm_(std::move(arm)), irq0_(std::move(irq0)) {
    start_counting();
}

void Pit::reset() {
    channel_ = {};
    start_counting();
}

std::uint16_t Pit::count_now() const {
    if (!channel_.counting) return channel_.stopped_count;
    const std::uint64_t elapsed = now_ticks() - channel_.start_tick;
    const std::uint64_t period = reload();
    switch (channel_.mode) {
    case 0:
    case 4: return static_cast<std::uint16_t>(period - elapsed);  // wraps through 65535 after 0
    case 2: return static_cast<std::uint16_t>(period - elapsed % period);
    case 3: {
        // Counts down by two twice per period; the reading is the count
        // within the current half.
        const std::uint64_t half = period / 2;
        const std::uint64_t in_half = (elapsed % period) % (half ? half : 1);
        return static_cast<std::uint16_t>(period - 2 * in_half);
    }
    default: return static_cast<std::uint16_t>(period);  // waiting for a gate trigger
    }
}

void Pit::start_counting() {
    channel_.counting = true;
    channel_.start_tick = now_ticks();
    channel_.next_irq_tick =
        channel_.mode == 1 || channel_.mode == 5 ? ~std::uint64_t{0} : channel_.start_tick + reload();
    schedule_next();
}

void Pit::stop_counting() {
    channel_.stopped_count = count_now();
    channel_.counting = false;
    arm_(0);
}

void Pit::schedule_next() {
    if (!channel_.counting || channel_.next_irq_tick == ~std::uint64_t{0}) {
        arm_(0);
        return;
    }
    arm_(time_of_tick(channel_.next_irq_tick, input_hz));
}

void Pit::on_event() {
    if (!channel_.counting || channel_.next_irq_tick == ~std::uint64_t{0}) return;
    if (now_ticks() < channel_.next_irq_tick) {  // woken early: wait for the tick itself
        schedule_next();
        return;
    }
    irq0_();
    if (channel_.mode == 0 || channel_.mode == 4) {
        // One shot: the counter wraps and keeps counting, without a new interrupt.
        channel_.next_irq_tick = ~std::uint64_t{0};
        arm_(0);
        return;
    }
    channel_.next_irq_tick += reload();
    schedule_next();
}

std::uint8_t Pit::port_in(std::uint16_t port) {
    if (port != port::pit_channel_0) return 0xFF;
    const std::uint16_t c = channel_.latched ? channel_.latch : count_now();
    if (channel_.access == 1) {
        channel_.latched = false;
        return static_cast<std::uint8_t>(c);
    }
    if (channel_.access == 2) {
        channel_.latched = false;
        return static_cast<std::uint8_t>(c >> 8);
    }
    if (!channel_.read_high_next) {
        channel_.read_high_next = true;
        return static_cast<std::uint8_t>(c);
    }
    // Unlatched, the high byte comes from the counter as it runs now.
    channel_.read_high_next = false;
    channel_.latched = false;
    return static_cast<std::uint8_t>(c >> 8);
}

void Pit::port_out(std::uint16_t port, std::uint8_t value) {
    if (port == port::pit_mode_command) {
        if ((value >> 6) != 0) return;  // channels 1 and 2 are not modelled
        const int access = (value >> 4) & 3;
        if (access == 0) {  // counter latch command; a second one before the reads is ignored
            if (!channel_.latched) channel_.latch = count_now();
            channel_.latched = true;
            return;
        }
        int m = (value >> 1) & 7;
        if (m > 5) m -= 4;  // 110 and 111 are modes 2 and 3
        channel_.mode = m;
        channel_.access = access;
        channel_.write_high_next = false;
        channel_.read_high_next = false;
        channel_.latched = false;
        stop_counting();
        return;
    }
    if (port != port::pit_channel_0) return;
    if (channel_.access == 1 || channel_.access == 2) {
        channel_.reload = channel_.access == 1 ? value : static_cast<std::uint16_t>(value << 8);
        start_counting();
        return;
    }
    if (!channel_.write_high_next) {
        channel_.low_written = value;
        channel_.write_high_next = true;
        if (channel_.mode == 0) stop_counting();  // mode 0: the first byte disables counting
        return;
    }
    channel_.write_high_next = false;
    channel_.reload = static_cast<std::uint16_t>(channel_.low_written | (value << 8));
    start_counting();
}

}  // namespace pc
