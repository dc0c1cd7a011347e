// The ROM BIOS services the programs use, and the BIOS's own IRQ handlers.
//
//   INT 08h  IRQ 0: time-of-day tick (dword at 0040:006Ch, midnight flag at
//            0040:0070h), EOI
//   INT 09h  IRQ 1: reads port 60h into the BIOS keyboard buffer, EOI
//   INT 10h  AH=00h set mode (AL, bit 7 keeps video memory), AH=02h set
//            cursor position (BH page, DH row, DL column), AH=0Fh get mode
//   INT 16h  AH=00h (and 10h) wait for a key: AL ASCII (00h for extended
//            keys), AH scan code
//   other IRQ vectors: an EOI and return
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "pc/clock.h"
#include "pc/registers.h"

namespace pc {

class Machine;

class Bios {
public:
    static constexpr std::uint32_t tick_count_address = 0x46C;
    static constexpr std::uint32_t midnight_flag_address = 0x470;
    static constexpr std::uint32_t ticks_per_day = 0x1800B0;
    static constexpr Picoseconds mode_set_cost = 1000 * ps_per_us;
    // The BIOS ring buffer has 16 slots and keeps one free.
    static constexpr std::size_t type_ahead_size = 15;

    explicit Bios(Machine& machine);

    void video_service(Registers& regs);      // INT 10h
    void keyboard_service(Registers& regs);   // INT 16h
    void timer_tick(Registers& regs);         // INT 08h
    void keyboard_irq(Registers& regs);       // INT 09h

    // Scan codes the BIOS keyboard handler queued (the type-ahead buffer).
    const std::deque<std::uint8_t>& type_ahead() const { return type_ahead_; }

private:
    Machine& machine_;
    std::deque<std::uint8_t> type_ahead_;
};

}  // namespace pc
