#include "pc/pit.h"
#include "pc/ports.h"

namespace pc {

Pit::Pit(const Clock& clock, std::function<void(Picoseconds)> arm, std::function<void()> irq0)
    : clock_(clock), arm_(std::move(arm)), irq0_(std::move(irq0)) {
    start_counting();
}

std::uint16_t Pit::count_now() const {
    if (!counting_) return stopped_count_;
    const std::uint64_t elapsed = now_ticks() - start_tick_;
    const std::uint64_t period = reload();
    switch (mode_) {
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
    counting_ = true;
    start_tick_ = now_ticks();
    next_irq_tick_ = mode_ == 1 || mode_ == 5 ? ~std::uint64_t{0} : start_tick_ + reload();
    schedule_next();
}

void Pit::stop_counting() {
    stopped_count_ = count_now();
    counting_ = false;
    arm_(0);
}

void Pit::schedule_next() {
    if (!counting_ || next_irq_tick_ == ~std::uint64_t{0}) {
        arm_(0);
        return;
    }
    arm_(time_of_tick(next_irq_tick_, input_hz));
}

void Pit::on_event() {
    if (!counting_ || next_irq_tick_ == ~std::uint64_t{0}) return;
    if (now_ticks() < next_irq_tick_) {  // woken early: wait for the tick itself
        schedule_next();
        return;
    }
    irq0_();
    if (mode_ == 0 || mode_ == 4) {
        // One shot: the counter wraps and keeps counting, without a new interrupt.
        next_irq_tick_ = ~std::uint64_t{0};
        arm_(0);
        return;
    }
    next_irq_tick_ += reload();
    schedule_next();
}

std::uint8_t Pit::port_in(std::uint16_t port) {
    if (port != port::pit_channel_0) return 0xFF;
    const std::uint16_t c = latched_ ? latch_ : count_now();
    if (access_ == 1) {
        latched_ = false;
        return static_cast<std::uint8_t>(c);
    }
    if (access_ == 2) {
        latched_ = false;
        return static_cast<std::uint8_t>(c >> 8);
    }
    if (!read_high_next_) {
        read_high_next_ = true;
        return static_cast<std::uint8_t>(c);
    }
    // Unlatched, the high byte comes from the counter as it runs now.
    read_high_next_ = false;
    latched_ = false;
    return static_cast<std::uint8_t>(c >> 8);
}

void Pit::port_out(std::uint16_t port, std::uint8_t value) {
    if (port == port::pit_mode_command) {
        if ((value >> 6) != 0) return;  // channels 1 and 2 are not modelled
        const int access = (value >> 4) & 3;
        if (access == 0) {  // counter latch command; a second one before the reads is ignored
            if (!latched_) latch_ = count_now();
            latched_ = true;
            return;
        }
        int m = (value >> 1) & 7;
        if (m > 5) m -= 4;  // 110 and 111 are modes 2 and 3
        mode_ = m;
        access_ = access;
        write_high_next_ = false;
        read_high_next_ = false;
        latched_ = false;
        stop_counting();
        return;
    }
    if (port != port::pit_channel_0) return;
    if (access_ == 1 || access_ == 2) {
        reload_ = access_ == 1 ? value : static_cast<std::uint16_t>(value << 8);
        start_counting();
        return;
    }
    if (!write_high_next_) {
        low_written_ = value;
        write_high_next_ = true;
        if (mode_ == 0) stop_counting();  // mode 0: the first byte disables counting
        return;
    }
    write_high_next_ = false;
    reload_ = static_cast<std::uint16_t>(low_written_ | (value << 8));
    start_counting();
}

}  // namespace pc
