/*
 * Answers the BIOS interrupts with C++ routines that power_on_self_test places in ROM and enters
 * in the vector table. A key press comes in through keyboard_irq, which follows the shift keys,
 * turns the code into a keystroke with keystroke_of and queues it with store_keystroke;
 * keyboard_service later takes it from the queue. That service has to let interrupts in while it
 * waits, or the queue would not fill from the keyboard. Video mode, cursor and tick count are kept
 * in the machine's memory rather than in the object, so a program that writes there changes what
 * is read back here.
 */
#include "pc/bios.h"

#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/text_mode.h"

namespace pc {

namespace {

// The US layout's characters by set 1 make code, without and with Shift; 0
// for keys without one.
struct LayoutRow {
    char plain, shifted;
};
// A row's position is its make code, so no row may be dropped: a is at 1Eh and the last row, 39h,
// is Space. Ctrl, the Shifts and Alt have zero rows to hold their places.
constexpr LayoutRow us_layout[0x3A] = {
    {0, 0},     {0x1B, 0x1B}, {'1', '!'}, {'2', '@'}, {'3', '#'},  {'4', '$'},   {'5', '%'}, {'6', '^'},  {'7', '&'},
    {'8', '*'}, {'9', '('},   {'0', ')'}, {'-', '_'}, {'=', '+'},  {0x08, 0x08}, {0x09, 0},  {'q', 'Q'},  {'w', 'W'},
    {'e', 'E'}, {'r', 'R'},   {'t', 'T'}, {'y', 'Y'}, {'u', 'U'},  {'i', 'I'},   {'o', 'O'}, {'p', 'P'},  {'[', '{'},
    {']', '}'}, {0x0D, 0x0D}, {0, 0},     {'a', 'A'}, {'s', 'S'},  {'d', 'D'},   {'f', 'F'}, {'g', 'G'},  {'h', 'H'},
    {'j', 'J'}, {'k', 'K'},   {'l', 'L'}, {';', ':'}, {'\'', '"'}, {'`', '~'},   {0, 0},     {'\\', '|'}, {'z', 'Z'},
    {'x', 'X'}, {'c', 'C'},   {'v', 'V'}, {'b', 'B'}, {'n', 'N'},  {'m', 'M'},   {',', '<'}, {'.', '>'},  {'/', '?'},
    {0, 0},     {'*', '*'},   {0, 0},     {' ', ' '},
};

constexpr std::uint8_t left_shift = 0x2A, right_shift = 0x36, ctrl = 0x1D, alt = 0x38;
constexpr std::uint8_t f11 = 0x57, f12 = 0x58;

}  // namespace

Bios::Bios(Machine& m) : machine_(m) { power_on_self_test(); }

void Bios::power_on_self_test() {
    Machine& m = machine_;
    type_ahead_.clear();
    shift_ = ctrl_ = alt_ = after_e0_ = false;
    text_writes_at_key_read_ = 0;
    // Every IRQ first gets a handler that only acknowledges it; the vectors set after the loop
    // replace those of the timer and the keyboard, so this must come first.
    for (int irq = 0; irq < 16; ++irq) {
        const bool slave = irq >= 8;
        m.set_real_mode_vector(Pic::vector_of(irq), m.place_rom_routine([&m, slave](Registers&) {
            // IRQs 8 to 15 reach the CPU through the first controller, so both must be told that
            // the interrupt is over.
            if (slave) m.out8(port::pic2_command, Pic::non_specific_eoi);
            m.out8(port::pic1_command, Pic::non_specific_eoi);
        }));
    }
    // These routines capture this, so the object must stay in place for as long as the machine can
    // call them.
    m.set_real_mode_vector(0x08, m.place_rom_routine([this](Registers& r) { timer_tick(r); }));
    m.set_real_mode_vector(0x09, m.place_rom_routine([this](Registers& r) { keyboard_irq(r); }));
    m.set_real_mode_vector(0x10, m.place_rom_routine([this](Registers& r) { video_service(r); }));
    m.set_real_mode_vector(0x16, m.place_rom_routine([this](Registers& r) { keyboard_service(r); }));
    set_video_mode(0x03);  // the machine starts in 80x25 colour text, as after POST
}

void Bios::video_service(Registers& r) {
    switch (r.ah()) {
    case 0x00:
        // Bit 7 of AL is split off as the keep-memory flag: 93h sets mode 13h and leaves video
        // memory alone.
        set_video_mode(r.al() & 0x7F, (r.al() & 0x80) != 0);
        machine_.spend(mode_set_cost);
        break;
    case 0x02:
        if (r.bh() == 0) set_cursor(r.dh(), r.dl());
        machine_.spend(port_access_cost * 4);
        break;
    case 0x0F:
        r.set_al(video_mode());
        r.set_ah(machine_.vga().frame_mode() == FrameMode::text ? text_columns : 40);
        // Clears BH alone; BL and the upper half of EBX keep their values.
        r.ebx &= 0xFFFF00FF;  // display page 0
        break;
    default: break;
    }
}

std::uint8_t Bios::video_mode() const { return machine_.read8(video_mode_address); }
int Bios::cursor_row() const { return machine_.read8(cursor_position_address + 1); }
int Bios::cursor_column() const { return machine_.read8(cursor_position_address); }

void Bios::keyboard_service(Registers& r) {
    if (r.ah() == 0x05) {
        r.set_al(store_keystroke({r.cl(), r.ch()}) ? 0 : 1);
        return;
    }
    if (r.ah() != 0x00 && r.ah() != 0x10) return;
    // The BIOS waits with interrupts enabled, so that IRQ 1 can fill the buffer.
    const bool saved_if = machine_.interrupt_flag();
    // The tap is optional. Each way out of the loop below passes the matching leave, so enter and
    // leave stay paired.
    BusTap* const tap = machine_.tap();
    if (tap) tap->enter(machine_.now(), TapActivity::key_wait);
    machine_.sti();
    KeyPress k{0x1B, 0x01};  // no key to come reads as ESC
    for (;;) {
        if (!type_ahead_.empty()) {
            k = type_ahead_.front();
            type_ahead_.pop_front();
            machine_.keyboard().key_taken();
            break;
        }
        // The order matters: the buffer first, then keys already under way, and the key source
        // only when there are neither, so it isn't asked for another key while one is still
        // arriving.
        if (machine_.keys_in_flight()) {  // bytes on their way through port 60h
            machine_.take_keys();
            machine_.idle();
            continue;
        }
        // The source may queue a key in the same call that reports no more, so the wait is given
        // up only if nothing is in flight either; k then still holds ESC.
        const KeyWait wait = machine_.key_source().key_wanted(machine_.key_queue());
        if (wait == KeyWait::keys_later) machine_.idle();
        else if (wait == KeyWait::no_more_keys && !machine_.keys_in_flight()) break;
        machine_.take_keys();
    }
    if (tap) tap->leave(machine_.now());
    if (!saved_if) machine_.cli();
    r.set_al(k.ascii);
    r.set_ah(k.scan);
    // Taken on the way out, so text written during the wait counts as already seen by whoever
    // pressed the key.
    text_writes_at_key_read_ = machine_.vga().text_writes();
}

bool Bios::text_written_since_key_read() const { return machine_.vga().text_writes() != text_writes_at_key_read_; }

bool Bios::store_keystroke(KeyPress key) {
    // A sixteenth keystroke is refused. INT 16h AH=05h reports that to its caller; keyboard_irq
    // ignores the result and the key is lost.
    if (type_ahead_.size() >= type_ahead_size) return false;
    type_ahead_.push_back(key);
    return true;
}

KeyPress Bios::keystroke_of(std::uint8_t make, bool extended) const {
    if (make == f11 || make == f12) return {0x00, static_cast<std::uint8_t>(make + 0x2E)};  // 85h, 86h
    // Codes after E0h and those beyond the table return before the shift flags are looked at, so
    // Shift, Ctrl and Alt do not change them.
    if (extended) {
        if (make == 0x1C) return {0x0D, 0x1C};  // keypad Enter
        if (make == 0x35) return {'/', 0x35};   // keypad /
        return {0x00, make};
    }
    if (make >= std::size(us_layout)) {
        if (make == 0x4A) return {'-', make};  // keypad - and +
        if (make == 0x4E) return {'+', make};
        return {0x00, make};  // function keys, the keypad's cursor keys
    }
    // Alt is tested before Shift and Ctrl and wins over both: Alt+A gives ASCII 00h with scan code
    // 1Eh.
    if (alt_) return {0x00, make};
    const LayoutRow& row = us_layout[make];
    char c = shift_ ? row.shifted : row.plain;
    // The low five bits of a letter are its control code: c (63h) and C (43h) both become 03h, so
    // Shift makes no difference. Other characters pass unchanged.
    if (ctrl_ && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) c = static_cast<char>(c & 0x1F);
    return {static_cast<std::uint8_t>(c), make};
}

void Bios::timer_tick(Registers&) {
    // 1800B0h ticks make a day: the count starts again and the midnight flag is set.
    std::uint32_t ticks = machine_.read32(tick_count_address) + 1;
    // A comparison by >= also catches a count that a program has set past the end of the day.
    if (ticks >= ticks_per_day) {
        ticks = 0;
        machine_.write8(midnight_flag_address, 1);
    }
    machine_.write32(tick_count_address, ticks);
    machine_.out8(port::pic1_command, Pic::non_specific_eoi);
}

void Bios::keyboard_irq(Registers&) {
    const std::uint8_t code = machine_.in8(port::keyboard_data);
    if (code == 0xE0) {
        // The prefix and the code it belongs to arrive in separate interrupts, so it is remembered
        // until the next one, which clears it.
        after_e0_ = true;
    } else {
        const bool extended = after_e0_;
        after_e0_ = false;
        // Bit 7 marks a release: 1Eh is A going down, 9Eh the same key coming up.
        const bool press = !(code & 0x80);
        const std::uint8_t make = code & 0x7F;
        if (make == left_shift || make == right_shift) {
            if (!extended) shift_ = press;  // E0h 2Ah is a keyboard's fake shift
        } else if (make == ctrl) {
            ctrl_ = press;
        } else if (make == alt) {
            alt_ = press;
        } else if (press) {
            store_keystroke(keystroke_of(make, extended));
        }
    }
    // Reached for prefixes and releases too: without the EOI the controller would hold back
    // further keyboard interrupts.
    machine_.out8(port::pic1_command, Pic::non_specific_eoi);
}

}  // namespace pc
