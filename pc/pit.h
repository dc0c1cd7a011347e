// The 8253 programmable interval timer, channel 0 (IRQ 0), at 1 193 182 Hz.
//
//   40h  channel 0 count: written and read low byte, then high byte
//   43h  control word: bits 7-6 channel (00 = 0), 5-4 access (00 latch,
//        01 low byte only, 10 high byte only, 11 low then high), 3-1 mode (000 = interrupt on terminal count, x11 =
//        square wave), bit 0 BCD (not modelled)
//
// Mode 0 (and 4): the count starts when its high byte is written, IRQ 0
// comes when it reaches 0, and the counter keeps counting down through
// 65535 without another interrupt. Writing the low byte stops the count
// until the high byte follows; each complete new count restarts it.
// Modes 2 and 3: IRQ 0 comes once per count (the rising edge of the
// output); a count of 0 means 65536; mode 3 reads count down by two in each
// half. Modes 1 and 5 wait for a gate trigger that channel 0 never gets.
// A control word stops the channel until a count is written. Reads without
// a latch command return the running count, byte by byte as it runs; a
// latch command (access bits 00) holds the count for the next two reads.
#pragma once

#include <cstdint>
#include <functional>

#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/ports.h"

namespace pc {

class Pit final : public PortDevice {
public:
    static constexpr std::uint64_t input_hz = 1'193'182;

    // `arm(t)` asks the machine to call on_event() at time t (0 = never).
    Pit(const Clock& clock, std::function<void(Picoseconds)> arm, std::function<void()> irq0);

    std::vector<PortRange> ports() const override { return {{port::pit_channel_0, port::pit_mode_command}}; }
    std::uint8_t port_in(std::uint16_t port) override;
    void port_out(std::uint16_t port, std::uint8_t value) override;
    void on_event();
    // The channel as at power-on: mode 3, count 65536, counting from now.
    void reset() override;

    int mode() const { return channel_.mode; }
    // The count last loaded (65536 for 0).
    std::uint32_t reload() const { return channel_.reload == 0 ? 65536 : channel_.reload; }
    // The counter's value now.
    std::uint16_t count_now() const;

private:
    std::uint64_t now_ticks() const { return ticks_at(clock_.now(), input_hz); }
    void start_counting();
    void stop_counting();
    void schedule_next();

    // Channel 0 as it stands; at power-on as the BIOS leaves it.
    struct Channel {
        int mode = 3;
        int access = 3;
        std::uint16_t reload = 0;      // the BIOS sets mode 3, count 65536
        std::uint64_t start_tick = 0;  // tick at which the count was loaded
        bool counting = true;
        std::uint16_t stopped_count = 0;  // what the counter holds while stopped
        bool write_high_next = false, read_high_next = false;
        std::uint8_t low_written = 0;
        bool latched = false;
        std::uint16_t latch = 0;
        std::uint64_t next_irq_tick = 0;
    };

    const Clock& clock_;
    std::function<void(Picoseconds)> arm_;
    std::function<void()> irq0_;
    Channel channel_;
};

}  // namespace pc
