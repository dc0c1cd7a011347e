/*
 * Feeds queued scan codes to the data port one at a time, spaced by byte_interval. deliver() puts
 * a byte out at once when the line is free; otherwise it asks arm_ for an event at next_free_, and
 * on_event() carries on from there.
 */
#include "pc/keyboard.h"
#include "pc/ports.h"

namespace pc {

Keyboard::Keyboard(const Clock& clock, std::function<void(Picoseconds)> arm, std::function<void()> irq1,
                   std::function<bool()> serving_irq1)
    : clock_(clock), arm_(std::move(arm)), irq1_(std::move(irq1)), serving_irq1_(std::move(serving_irq1)) {}

void Keyboard::reset() {
    queue_.clear();
    data_ = 0;
    output_full_ = false;
    last_byte_read_ = false;
    next_free_ = 0;
    arm_(0);
}

void Keyboard::deliver(std::uint8_t scan_code) {
    queue_.push_back(scan_code);
    if (queue_.size() == 1) {
        if (clock_.now() >= next_free_) put_next();
        else arm_(next_free_);
    }
}

void Keyboard::put_next() {
    data_ = queue_.front();
    queue_.pop_front();
    output_full_ = true;
    last_byte_read_ = false;
    next_free_ = clock_.now() + byte_interval;
    // The byte and its flags are set before the interrupt is raised, so a handler that reads the
    // port at once gets the new byte.
    irq1_();
    if (!queue_.empty()) arm_(next_free_);
}

void Keyboard::on_event() {
    if (!queue_.empty() && clock_.now() >= next_free_) put_next();
    else if (!queue_.empty()) arm_(next_free_);
}

std::uint8_t Keyboard::port_in(std::uint16_t port) {
    if (port == port::keyboard_data) {
        output_full_ = false;
        if (!serving_irq1_ || !serving_irq1_()) last_byte_read_ = true;
        return data_;
    }
    if (port == port::keyboard_status) return output_full_ ? 0x1D : 0x1C;
    return 0xFF;
}

}  // namespace pc
