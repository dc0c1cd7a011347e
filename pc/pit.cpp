#include "pc/pit.h"

namespace pc {

Pit::Pit(const Clock& clock, std::function<void(Picoseconds)> arm, std::function<void()> irq0)
    : clock_(clock), arm_(std::move(arm)), irq0_(std::move(irq0)) {
    start_counting();
}

std::uint16_t Pit::count_now() const {
    if (!counting_) return reload_;
    const std::uint64_t elapsed = now_ticks() - start_tick_;
    const std::uint64_t period = reload();
    if (mode_ == 0) return static_cast<std::uint16_t>(period - elapsed);  // wraps through 65535 after 0
    // Mode 3 counts down by two twice per period; the reading is the count
    // within the current half.
    const std::uint64_t half = period / 2;
    const std::uint64_t in_half = (elapsed % period) % (half ? half : 1);
    return static_cast<std::uint16_t>(period - 2 * in_half);
}

void Pit::start_counting() {
    counting_ = true;
    start_tick_ = now_ticks();
    next_irq_tick_ = start_tick_ + reload();
    schedule_next();
}

void Pit::schedule_next() {
    if (!counting_) {
        arm_(0);
        return;
    }
    arm_(time_of_tick(next_irq_tick_, input_hz));
}

void Pit::on_event() {
    if (!counting_) return;
    if (now_ticks() < next_irq_tick_) {  // woken early: wait for the tick itself
        schedule_next();
        return;
    }
    irq0_();
    if (mode_ == 0) {
        counting_ = true;  // the counter wraps and keeps counting, without a new interrupt
        arm_(0);
        next_irq_tick_ = ~std::uint64_t{0};
        return;
    }
    next_irq_tick_ += reload();
    schedule_next();
}

std::uint8_t Pit::port_in(std::uint16_t port) {
    if (port != 0x40) return 0xFF;
    if (!read_high_next_) {
        const std::uint16_t c = count_now();
        read_high_byte_ = static_cast<std::uint8_t>(c >> 8);
        read_high_next_ = true;
        return static_cast<std::uint8_t>(c);
    }
    // Unlatched: the high byte is read from the counter as it runs.
    read_high_next_ = false;
    return static_cast<std::uint8_t>(count_now() >> 8);
}

void Pit::port_out(std::uint16_t port, std::uint8_t value) {
    if (port == 0x43) {
        if ((value >> 6) != 0) return;          // channels 1 and 2 are not modelled
        if (((value >> 4) & 3) == 0) return;    // latch command: reads stay unlatched here
        int m = (value >> 1) & 7;
        if (m > 5) m -= 4;                      // 110 and 111 are modes 2 and 3
        mode_ = m;
        write_high_next_ = false;
        read_high_next_ = false;
        // A control word stops the count until a new one is written.
        counting_ = false;
        arm_(0);
        return;
    }
    if (port != 0x40) return;
    if (!write_high_next_) {
        low_written_ = value;
        write_high_next_ = true;
        return;
    }
    write_high_next_ = false;
    reload_ = static_cast<std::uint16_t>(low_written_ | (value << 8));
    start_counting();
}

}  // namespace pc
