/*
 * Runs the virtual PC's time, interrupts, ports and memory. A port access reaches the bus and then
 * spends its cost. Once an event is due, that spending fires device callbacks, which may raise
 * lines on the interrupt controller. The pending lines are dispatched through the protected-mode
 * handlers or the real-mode vector table, whose addresses select callables in a map. Time, events
 * and interrupts all depend on the cached time of the earliest armed event, so each change to the
 * event list must refresh it.
 */
#include "pc/machine.h"

#include <algorithm>
#include <initializer_list>

#include "pc/bios.h"
#include "pc/dos.h"
#include "pc/text_mode.h"

namespace pc {

// Initialisation follows the member order in the class, which matters here: the timer's
// constructor starts counting and arms its event at once, so the clock, the event list and the
// event ids must exist before it.
Machine::Machine(MachineConfig config, DisplaySink* display, Console* console, AudioSink* audio)
    : config_(std::move(config)),
      vga_(clock_),
      retrace_event_(add_event([this] { on_retrace(); })),
      pit_event_(add_event([this] { pit_.on_event(); })),
      keyboard_event_(add_event([this] { keyboard_.on_event(); })),
      pit_(
          clock_, [this](Picoseconds t) { arm(pit_event_, t); }, [this] { pic_.raise(0); }),
      keyboard_(
          clock_, [this](Picoseconds t) { arm(keyboard_event_, t); }, [this] { pic_.raise(1); },
          [this] { return (pic_.in_service_register() & 0x02) != 0; }),
      conventional_(conventional_size),
      extended_(std::size_t{config_.extended_kb} * 1024),
      display_(display ? display : &null_display_),
      console_(console ? console : &null_console_),
      audio_(audio ? audio : &null_audio_) {
    for (PortDevice* device : std::initializer_list<PortDevice*>{&pic_, &pit_, &keyboard_, &vga_})
        bus_.plug_in(*device);
    reflect_irqs_to_real_mode();
    bios_ = std::make_unique<Bios>(*this);
    dos_ = std::make_unique<Dos>(*this);
    arm(retrace_event_, vga_.next_retrace_start(0));
}

Machine::~Machine() = default;

void Machine::reset() {
    clock_.reset();
    // Slots are only disarmed and keep their callbacks, so ids handed out earlier stay valid.
    for (Event& e : events_) e.armed = false;
    next_event_ = no_event;
    in_events_ = false;
    conventional_.clear();
    extended_.clear();
    interrupt_flag_ = true;
    cpu_mode_ = CpuMode::real;
    reflect_irqs_to_real_mode();
    routines_.clear();
    next_rom_offset_ = first_rom_offset;
    frames_shown_ = 0;
    key_queue_.clear();
    // Comes after the clock is zeroed and the events are disarmed: the timer's reset takes its
    // start tick from the clock and arms its event again, which a later disarming would undo.
    bus_.drive_reset();
    if (tap_) tap_->start(0);
    bios_->power_on_self_test();
    dos_->boot();
    arm(retrace_event_, vga_.next_retrace_start(0));
}

void Machine::reflect_irqs_to_real_mode() {
    for (int irq = 0; irq < 16; ++irq) {
        pm_irq_[irq] = [this, irq] {
            Registers regs;
            in_real_mode([&] { int86(Pic::vector_of(irq), regs); });
        };
    }
}

Machine::EventId Machine::add_event(std::function<void()> fire) {
    // An empty callback marks a free slot. Reusing it keeps the other ids, which are plain
    // indices, unchanged.
    const auto free = std::find_if(events_.begin(), events_.end(), [](const Event& e) { return !e.fire; });
    if (free != events_.end()) {
        *free = {0, false, std::move(fire)};
        return static_cast<EventId>(free - events_.begin());
    }
    events_.push_back({0, false, std::move(fire)});
    return static_cast<EventId>(events_.size() - 1);
}

void Machine::remove_event(EventId id) {
    events_[static_cast<std::size_t>(id)] = {};
    find_next_event();
}

void Machine::arm(EventId id, Picoseconds when) {
    Event& e = events_[static_cast<std::size_t>(id)];
    e.armed = when != 0;
    e.when = when;
    find_next_event();
}

void Machine::find_next_event() {
    next_event_ = no_event;
    for (const Event& e : events_)
        if (e.armed && e.when < next_event_) next_event_ = e.when;
}

void Machine::run_events_until(Picoseconds target) {
    if (target < next_event_ || in_events_) {  // nothing due; an event's own work does not move time
        clock_.set(target);
        return;
    }
    in_events_ = true;
    while (next_event_ <= target) {
        // On equal times the lowest slot wins, so retrace (0) fires before the timer (1) and the
        // keyboard (2).
        Event& next = *std::find_if(events_.begin(), events_.end(),
                                    [this](const Event& e) { return e.armed && e.when == next_event_; });
        clock_.set(next.when);
        // Disarmed before firing, because a periodic callback arms itself again from inside fire()
        // and that must survive.
        next.armed = false;
        find_next_event();
        try {
            next.fire();
        } catch (...) {
            // Left set, the flag would make later calls look nested, and they would move the clock
            // without firing anything.
            in_events_ = false;
            throw;
        }
        // An interrupt the event raised is taken at the event's time, before
        // later events (the next keyboard byte, the next timer tick) land.
        if (interrupt_flag_ && pic_.pending() >= 0) {
            // Returns with the clock short of the target. The flag is cleared first so that time
            // spent in the interrupt handler can fire events of its own.
            in_events_ = false;
            return;
        }
    }
    in_events_ = false;
    clock_.set(target);
}

void Machine::spend_until(Picoseconds target) {
    // Each pass may stop early at an event that raised an interrupt. With a target of 1000 and
    // such an event at 400, the handler runs from 400; if it spends 200, the next pass continues
    // from 600. Handler time thus counts towards the target.
    do {
        run_events_until(target);
        take_interrupts();
    } while (clock_.now() < target);
}

void Machine::idle() {
    if (tap_) tap_->enter(clock_.now(), TapActivity::idle);
    if (interrupt_flag_ && pic_.pending() >= 0) {  // a halted CPU wakes at once for a pending IRQ
        take_interrupts();
    } else {
        // With no event armed, time stands still. The maximum keeps the target from lying behind
        // the clock when an event is overdue.
        const Picoseconds next = next_event_ == no_event ? clock_.now() : std::max(next_event_, clock_.now());
        run_events_until(next);
        take_interrupts();
    }
    if (tap_) tap_->leave(clock_.now());
}

void Machine::sti() {
    interrupt_flag_ = true;
    take_interrupts();
}

void Machine::take_interrupts() {
    while (interrupt_flag_ && pic_.request_register() != 0) {
        const int irq = pic_.acknowledge();
        // Requests can remain that are masked or outranked by an interrupt in service; without
        // this return the loop would spin on them.
        if (irq < 0) return;
        dispatch_irq(irq);
    }
}

void Machine::dispatch_irq(int irq) {
    // The CPU pushes the flags and clears IF; IRET puts the flags back.
    const bool saved_if = interrupt_flag_;
    interrupt_flag_ = false;
    if (tap_) tap_->begin_interrupt(clock_.now(), irq, irq_devices_[irq]);
    if (cpu_mode_ == CpuMode::protected_mode) {
        // A copy, so the handler may install a replacement for itself while it runs.
        IrqHandler handler = pm_irq_[irq];
        if (handler) handler();
    } else {
        Registers regs;
        int86(Pic::vector_of(irq), regs);
    }
    if (tap_) tap_->end_interrupt(clock_.now());
    // Restores the flag even if the handler called sti() to let other interrupts nest.
    interrupt_flag_ = saved_if;
}

void Machine::in_real_mode(const std::function<void()>& body) {
    const CpuMode saved = cpu_mode_;
    cpu_mode_ = CpuMode::real;
    try {
        body();
    } catch (...) {
        cpu_mode_ = saved;
        throw;
    }
    cpu_mode_ = saved;
}

void Machine::on_retrace() {
    FrameInfo info;
    info.number = frames_shown_;
    info.time_us = clock_.now_us();
    info.mode = vga_.frame_mode();
    info.start = vga_.displayed_start();
    ++frames_shown_;
    arm(retrace_event_, vga_.next_retrace_start(clock_.now()));
    // Latched only after info has taken the displayed start, and before the display and the key
    // source are called.
    vga_.latch_start_address();
    if (tap_) tap_->retrace(clock_.now());
    display_->frame_shown(info, vga_);
    key_queue_.set_last_key_read(keyboard_.last_byte_read());
    key_source_->after_frame(info.number, key_queue_);
    take_keys();
}

void Machine::take_keys() {
    while (const auto e = key_queue_.pop()) {
        if (e->kind == KeyEvent::Kind::scan_code) keyboard_.deliver(e->scan_code);
        else bios_->store_keystroke(e->keystroke);
    }
}

// --- ports

void Machine::out8(std::uint16_t port, std::uint8_t value) {
    access(port, value, 8, true);
    // The device sees the value before the cost is spent, so events and interrupts falling within
    // that cost act on the new state.
    bus_.write(port, value);
    spend(port_access_cost);
}

std::uint8_t Machine::in8_while(std::uint16_t port, std::uint8_t mask, std::uint8_t match) {
    if (!tap_) {
        for (;;) {
            const Picoseconds read_at = clock_.now();
            const std::uint8_t v = in8(port);
            if ((v & mask) != match) return v;
            skip_repeated_reads(port, mask, read_at);
        }
    }
    // The same reads, told to the tap as one poll.
    tap_->begin_poll(clock_.now(), port);
    for (;;) {
        const Picoseconds read_at = clock_.now();
        const std::uint8_t v = bus_.read(port);
        bus_.record(read_at, port, v, 8, false);
        tap_->poll_reads(1, read_at, v);
        spend(port_access_cost);
        if ((v & mask) != match) {
            tap_->end_poll(clock_.now());
            return v;
        }
        // The clock now stands at the end of the last skipped read, so that read began one access
        // cost earlier.
        if (const std::uint64_t skipped = skip_repeated_reads(port, mask, read_at))
            tap_->poll_reads(static_cast<std::uint32_t>(skipped), clock_.now() - port_access_cost, v);
    }
}

// After a read at `first_read` and its cost: the reads that would follow at
// now, now + cost, ... give the same bits under `mask` while they come before the time
// the device names, and cost nothing but time while the spend after each ends
// before the next event with no interrupt pending. Those are counted at once.
// The recorder, when on, sees every read, so then nothing is skipped.
std::uint64_t Machine::skip_repeated_reads(std::uint16_t port, std::uint8_t mask, Picoseconds first_read) {
    if (bus_.recording() || (interrupt_flag_ && pic_.request_register() != 0)) return 0;
    const Picoseconds now = clock_.now();
    const Picoseconds holds = bus_.answer_holds_until(port, first_read, mask);
    if (holds <= now || next_event_ <= now + port_access_cost) return 0;
    // Rounds up to count reads that start before the answer may change: with now 100, cost 10 and
    // a limit of 125, reads at 100, 110 and 120 give 3.
    const Picoseconds same_answers = (holds - now + port_access_cost - 1) / port_access_cost;
    // Rounds down to count spends that end strictly before the next event: with that event at 130,
    // only those ending at 110 and 120 fit, giving 2. The smaller count wins, so the clock moves
    // to 120. The early return above keeps both unsigned subtractions from wrapping.
    const Picoseconds quiet_spends = (next_event_ - 1 - now) / port_access_cost;
    const std::uint64_t reads = std::min(same_answers, quiet_spends);
    clock_.set(now + reads * port_access_cost);
    return reads;
}

void Machine::out16(std::uint16_t port, std::uint16_t value) {
    access(port, value, 16, true);
    bus_.write(port, static_cast<std::uint8_t>(value));
    // Both bytes land at the same virtual time, low byte first, so an index and data register pair
    // can be set by one write.
    bus_.write(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
    spend(2 * port_access_cost);
}

// --- memory

std::uint8_t Machine::read8(std::uint32_t a) const {
    if (a < conventional_size) {
        if (a >= 0xA0000 && a < 0xB0000) return vga_.read_window(a - 0xA0000);
        if (a >= text_memory_address && a < 0xC0000) return vga_.text_memory()[a - text_memory_address];
        return conventional_[a];
    }
    // Addresses below 1 MB have already returned, so the subtraction cannot wrap. Reads past the
    // end of extended memory give FFh.
    if (a - extended_base < extended_.size()) return extended_[a - extended_base];
    return 0xFF;
}

void Machine::write8(std::uint32_t a, std::uint8_t v) {
    if (a < conventional_size) {
        if (a >= 0xA0000 && a < 0xB0000) return vga_.write_window(a - 0xA0000, v);
        if (a >= text_memory_address && a < 0xC0000) {
            vga_.text_memory()[a - text_memory_address] = v;
            return;
        }
        if (a >= 0xC0000) return;  // ROM
        conventional_.write(a, v);
        return;
    }
    if (a - extended_base < extended_.size()) extended_.write(a - extended_base, v);
}

std::uint8_t* Machine::ram(std::uint32_t a, std::uint32_t length) {
    // The sum is 64-bit because FFFFFFF0h plus 20h would wrap to 10h in 32 bits and pass as
    // conventional memory.
    const std::uint64_t end = std::uint64_t{a} + length;
    if (end <= 0xA0000) return conventional_.bytes(a, length);
    if (a >= extended_base && end <= extended_base + extended_.size())
        return extended_.bytes(a - extended_base, length);
    return nullptr;
}

// --- real mode

FarPointer Machine::real_mode_vector(std::uint8_t n) const { return {read16(n * 4u), read16(n * 4u + 2)}; }

void Machine::set_real_mode_vector(std::uint8_t n, FarPointer p) {
    write16(n * 4u, p.offset);
    write16(n * 4u + 2, p.segment);
}

FarPointer Machine::place_routine(std::uint32_t linear, RealModeRoutine routine) {
    routines_[linear] = std::move(routine);
    // Splits the address into the smallest offset: 12345h becomes 1234:0005. The address must be
    // below 1 MB for the segment to fit in 16 bits.
    return {static_cast<std::uint16_t>(linear & 0xF), static_cast<std::uint16_t>(linear >> 4)};
}

FarPointer Machine::place_rom_routine(RealModeRoutine routine) {
    // Slots lie 16 bytes apart, so the first two routines get F000:1000 and F000:1010.
    const std::uint32_t linear = 0xF0000 + next_rom_offset_;
    next_rom_offset_ = static_cast<std::uint16_t>(next_rom_offset_ + 0x10);
    routines_[linear] = std::move(routine);
    return {static_cast<std::uint16_t>(linear - 0xF0000), 0xF000};
}

void Machine::call_real_mode(FarPointer p, Registers& regs) {
    // Looked up by linear address, so any segment and offset pair that adds up to it finds the
    // routine.
    const auto it = routines_.find(p.linear());
    if (it == routines_.end()) return;     // nothing placed there: behaves as a bare IRET
    RealModeRoutine routine = it->second;  // a copy: the routine may replace itself
    in_real_mode([&] { routine(regs); });
}

// Reads the vector from emulated memory on each call, so a changed vector takes effect at once.
// The interrupt flag is left alone; dispatch_irq() clears it for hardware interrupts.
void Machine::int86(std::uint8_t n, Registers& regs) { call_real_mode(real_mode_vector(n), regs); }

}  // namespace pc
