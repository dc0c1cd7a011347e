// The ROM BIOS services the programs use, and the BIOS's own IRQ handlers.
//
//   INT 08h  IRQ 0: time-of-day tick (dword at 0040:006Ch, midnight flag at
//            0040:0070h), EOI
//   INT 09h  IRQ 1: reads port 60h, follows Shift, Ctrl and Alt, and puts
//            each make code into the type-ahead buffer as a keystroke (its
//            character by the US layout, 00h for keys without one), EOI
//   INT 10h  AH=00h set mode (AL, bit 7 keeps video memory), AH=02h set
//            cursor position (BH page, DH row, DL column), AH=0Fh get mode
//   INT 16h  AH=00h (and 10h) wait for a key: AL ASCII (00h for extended
//            keys), AH scan code. With the buffer empty, the key sources are
//            asked; while they may give a key later, the CPU idles with
//            interrupts enabled. With no key to come, the key reads as ESC,
//            so that a program waiting for one is never stuck.
//            AH=05h store a keystroke (CH scan code, CL ASCII): AL 0, or 1
//            when the buffer is full
//   other IRQ vectors: an EOI and return
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "pc/clock.h"
#include "pc/key_source.h"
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

    // The BIOS data area's video fields.
    static constexpr std::uint32_t video_mode_address = 0x449;
    static constexpr std::uint32_t cursor_position_address = 0x450;  // page 0: column, then row

    // Runs the power-on self test.
    explicit Bios(Machine& machine);

    // What the BIOS does when the machine is switched on (and the machine's
    // reset runs again, over cleared memory and reset devices): its
    // interrupt vectors into the table, an empty type-ahead buffer with no
    // shift key held, and mode 03h.
    void power_on_self_test();

    // A mode set (modes 03h, 12h and 13h; others leave everything as it was):
    // programs the VGA's registers for the mode, loads the mode's default
    // palette and, unless `keep_memory`, clears video memory (text cells to
    // 0720h, planes to 0). The cursor goes home.
    void set_video_mode(std::uint8_t mode, bool keep_memory = false);
    std::uint8_t video_mode() const;
    // Moves the cursor of page 0: the data area keeps it, and the CRTC's
    // cursor location (0Eh/0Fh) shows it.
    void set_cursor(int row, int column);
    int cursor_row() const;
    int cursor_column() const;

    void video_service(Registers& regs);     // INT 10h
    void keyboard_service(Registers& regs);  // INT 16h
    void timer_tick(Registers& regs);        // INT 08h
    void keyboard_irq(Registers& regs);      // INT 09h

    // Puts a keystroke into the type-ahead buffer, as INT 16h AH=05h does;
    // false when the buffer is full.
    bool store_keystroke(KeyPress key);
    // The keystrokes waiting to be read.
    const std::deque<KeyPress>& type_ahead() const { return type_ahead_; }

    // The keystroke a make code stands for, with the shift keys as they are.
    KeyPress keystroke_of(std::uint8_t make, bool extended) const;

    // Whether text memory was written after the last key INT 16h returned
    // (or at all, before the first): what is on the text screen then is news
    // to whoever pressed that key.
    bool text_written_since_key_read() const;

private:
    Machine& machine_;
    std::deque<KeyPress> type_ahead_;
    // The shift keys held (the BIOS keeps these at 0040:0017h).
    bool shift_ = false, ctrl_ = false, alt_ = false;
    bool after_e0_ = false;
    std::uint64_t text_writes_at_key_read_ = 0;
};

}  // namespace pc
