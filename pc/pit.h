// The 8253 programmable interval timer, channel 0 (IRQ 0), at 1 193 182 Hz.
//
//   40h  channel 0 count: written and read low byte, then high byte
//   43h  control word: bits 7-6 channel (00 = 0), 5-4 access (11 = low then
//        high), 3-1 mode (000 = interrupt on terminal count, x11 = square wave),
//        bit 0 BCD (not modelled)
//
// Mode 0: the count starts when its high byte is written, the output goes
// high (IRQ 0) when it reaches 0, and the counter keeps counting down through
// 65535. Each complete new count restarts it. Mode 3: the output toggles each
// half count, so IRQ 0 comes once per count; a count of 0 means 65536.
// Reads without a latch command return the running count.
#pragma once

#include <cstdint>
#include <functional>

#include "pc/bus.h"
#include "pc/clock.h"

namespace pc {

class Pit final : public PortDevice {
public:
    static constexpr std::uint64_t input_hz = 1'193'182;

    // `arm(t)` asks the machine to call on_event() at time t (0 = never).
    Pit(const Clock& clock, std::function<void(Picoseconds)> arm, std::function<void()> irq0);

    std::uint8_t port_in(std::uint16_t port) override;
    void port_out(std::uint16_t port, std::uint8_t value) override;
    void on_event();

    int mode() const { return mode_; }
    // The count last loaded (65536 for 0).
    std::uint32_t reload() const { return reload_ == 0 ? 65536 : reload_; }
    // The counter's value now.
    std::uint16_t count_now() const;

private:
    std::uint64_t now_ticks() const { return ticks_at(clock_.now(), input_hz); }
    void start_counting();
    void schedule_next();

    const Clock& clock_;
    std::function<void(Picoseconds)> arm_;
    std::function<void()> irq0_;
    int mode_ = 3;
    std::uint16_t reload_ = 0;  // the BIOS sets mode 3, count 65536
    std::uint64_t start_tick_ = 0;  // tick at which the count was loaded
    bool counting_ = true;
    bool write_high_next_ = false, read_high_next_ = false;
    std::uint8_t low_written_ = 0, read_high_byte_ = 0;
    std::uint64_t next_irq_tick_ = 0;
};

}  // namespace pc
