// The keyboard controller's data side.
//
//   60h  read: the last scan code delivered (set 1: make codes, break codes
//        with bit 7 set, extended keys prefixed by E0h). Reading does not
//        change it.
//   64h  read: status, bit 0 set while a delivered byte has not been read
//
// Every byte delivered raises IRQ 1. Bytes arrive one at a time, a
// millisecond apart, as they would over the keyboard's serial line.
//
// The controller also notes whether the program has read 60h since the last
// byte came (a read by IRQ 1's handler, which takes every byte, does not
// count), or has taken a key from the BIOS: a host that taps a key for the
// user holds it until then.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "pc/bus.h"
#include "pc/clock.h"
#include "pc/ports.h"

namespace pc {

class Keyboard final : public PortDevice {
public:
    static constexpr Picoseconds byte_interval = 1000 * ps_per_us;

    // `serving_irq1` tells whether IRQ 1's handler is running (none: never).
    Keyboard(const Clock& clock, std::function<void(Picoseconds)> arm, std::function<void()> irq1,
             std::function<bool()> serving_irq1 = {});

    // Queues the bytes of one key event (a make or break code, E0h first for
    // extended keys).
    void deliver(std::uint8_t scan_code);
    void on_event();
    // The controller's reset: nothing on the line or in the output buffer.
    void reset() override;

    std::vector<PortRange> ports() const override {
        return {{port::keyboard_data, port::keyboard_data}, {port::keyboard_status, port::keyboard_status}};
    }  // data, status
    std::uint8_t port_in(std::uint16_t port) override;
    void port_out(std::uint16_t, std::uint8_t) override {}

    std::uint8_t data() const { return data_; }
    // Bytes delivered that have not reached port 60h yet.
    bool sending() const { return !queue_.empty(); }
    // Whether the program has read port 60h, outside IRQ 1's handler, since
    // the last byte reached it (and nothing is on its way after it).
    bool last_byte_read() const { return last_byte_read_ && queue_.empty(); }
    // The BIOS handed the program a key (INT 16h): what came has been read.
    void key_taken() { last_byte_read_ = true; }

private:
    void put_next();

    const Clock& clock_;
    std::function<void(Picoseconds)> arm_;
    std::function<void()> irq1_;
    std::function<bool()> serving_irq1_;
    std::deque<std::uint8_t> queue_;
    bool last_byte_read_ = false;
    std::uint8_t data_ = 0;
    bool output_full_ = false;
    Picoseconds next_free_ = 0;
};

}  // namespace pc
