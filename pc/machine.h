// The emulated PC: one object that owns the clock, the port bus, the devices,
// the memory and the interrupt machinery, and that programs drive by port
// accesses, memory accesses, INT calls and idle().
//
// Time moves only through this object: each port access costs
// port_access_cost, BIOS and DOS services cost what their work would, and
// idle() jumps to the next scheduled event. Events (retrace, timer, keyboard)
// fire in time order; pending interrupts are taken after every port access
// and in idle(), when the interrupt flag is set. Handlers run as ordinary
// calls, nested where the 8259 lets them.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <unordered_map>
#include <deque>
#include <vector>

#include "pc/bus.h"
#include "pc/bus_tap.h"
#include "pc/clock.h"
#include "pc/exit.h"
#include "pc/key_source.h"
#include "pc/keyboard.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/ram.h"
#include "pc/registers.h"
#include "pc/sinks.h"
#include "pc/vga.h"

namespace pc {

class Bios;
class Dos;

// A real-mode far pointer as the vector table stores it.
struct FarPointer {
    std::uint16_t offset = 0;
    std::uint16_t segment = 0;
    std::uint32_t linear() const { return (std::uint32_t{segment} << 4) + offset; }
    bool operator==(const FarPointer&) const = default;
};

// Code that the emulated CPU runs at a real-mode address: a BIOS or DOS
// service, or a handler that a program placed in conventional memory.
using RealModeRoutine = std::function<void(Registers&)>;
// A protected-mode IRQ handler (the extender's vectors).
using IrqHandler = std::function<void()>;

enum class CpuMode { real, protected_mode };

struct MachineConfig {
    std::uint32_t extended_kb = 16384;          // memory above 1 MB
    std::filesystem::path dos_directory = ".";  // the DOS current directory
};

class Machine {
public:
    static constexpr std::uint32_t conventional_size = 0x100000;
    static constexpr std::uint32_t extended_base = 0x100000;

    explicit Machine(MachineConfig config = {}, DisplaySink* display = nullptr, Console* console = nullptr,
                     AudioSink* audio = nullptr);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Switches the machine off and on again: the clock back to 0, memory
    // cleared, the CPU in real mode with interrupts enabled and no routine
    // placed, RESET DRV to every device on the bus (the machine's own and
    // any card still plugged in), and the BIOS's power-on self test and
    // DOS's boot over it. Afterwards the machine runs exactly as a new one
    // of the same configuration. Keys queued and not delivered are lost;
    // the outside world (display, console, audio, key source) and the bus's
    // recorder stay connected. Called between runs of programs, never from
    // within an event, an interrupt handler or a BIOS or DOS service.
    void reset();

    // --- time
    const Clock& clock() const { return clock_; }
    Picoseconds now() const { return clock_.now(); }
    // Lets time pass: fires the events due, then takes pending interrupts.
    void spend(Picoseconds cost) {
        // The common case, checked inline: nothing falls due and nothing is pending.
        const Picoseconds target = clock_.now() + cost;
        if (target < next_event_ && !(interrupt_flag_ && pic_.request_register() != 0)) {
            clock_.set(target);
            return;
        }
        spend_until(target);
    }
    // Waits for the next event (the CPU halted until something happens).
    void idle();
    std::uint64_t frames_shown() const { return frames_shown_; }

    // A device's or program's own timed event. arm(id, 0) disarms;
    // remove_event gives the id back for a later add_event (never from
    // within the event's own firing).
    using EventId = int;
    EventId add_event(std::function<void()> fire);
    void arm(EventId id, Picoseconds when);
    void remove_event(EventId id);

    // --- ports
    std::uint8_t in8(std::uint16_t port) {
        const std::uint8_t v = bus_.read(port);
        access(port, v, 8, false);
        spend(port_access_cost);
        return v;
    }
    void out8(std::uint16_t port, std::uint8_t value);
    // A polling loop: reads `port` again and again while (value & mask) ==
    // `match`, and returns the first value that differs. The reads, their
    // virtual times, the events and interrupts between them are those of
    //     do v = in8(port); while ((v & mask) == match);
    // but a run of reads over which the device's answer cannot change (no
    // event falls due, nothing is pending) is counted in one step.
    std::uint8_t in8_while(std::uint16_t port, std::uint8_t mask, std::uint8_t match);
    void out16(std::uint16_t port, std::uint16_t value);
    Bus& bus() { return bus_; }
    // Clips a tap onto the bus (nullptr takes it off): from now on it records
    // every access, interrupt and wait (pc/bus_tap.h). It stays on through
    // reset(), starting its record again.
    void attach_tap(BusTap* tap) {
        tap_ = tap;
        if (tap_) tap_->start(clock_.now());
    }
    BusTap* tap() const { return tap_; }

    // --- memory (linear addresses): 1 MB conventional, with the VGA windows
    // at A0000h (graphics) and B8000h (text), then the extended memory.
    std::uint8_t read8(std::uint32_t linear) const;
    void write8(std::uint32_t linear, std::uint8_t value);
    std::uint16_t read16(std::uint32_t linear) const {
        return static_cast<std::uint16_t>(read8(linear) | (read8(linear + 1) << 8));
    }
    void write16(std::uint32_t linear, std::uint16_t v) {
        write8(linear, static_cast<std::uint8_t>(v));
        write8(linear + 1, static_cast<std::uint8_t>(v >> 8));
    }
    std::uint32_t read32(std::uint32_t linear) const {
        return read16(linear) | (std::uint32_t{read16(linear + 2)} << 16);
    }
    void write32(std::uint32_t linear, std::uint32_t v) {
        write16(linear, static_cast<std::uint16_t>(v));
        write16(linear + 2, static_cast<std::uint16_t>(v >> 16));
    }
    // Plain RAM (no device windows) for bulk transfers; nullptr outside RAM.
    std::uint8_t* ram(std::uint32_t linear, std::uint32_t length);
    std::uint32_t extended_size() const { return static_cast<std::uint32_t>(extended_.size()); }
    std::uint32_t memory_top() const { return extended_base + extended_size(); }

    // --- CPU state and interrupts
    void cli() { interrupt_flag_ = false; }
    void sti();
    bool interrupt_flag() const { return interrupt_flag_; }
    CpuMode cpu_mode() const { return cpu_mode_; }
    void set_cpu_mode(CpuMode mode) { cpu_mode_ = mode; }
    // Runs `body` with the CPU in real mode, as a mode switch of an extender does.
    void in_real_mode(const std::function<void()>& body);

    // Protected-mode IRQ vectors. The default of each reflects the IRQ to
    // its real-mode vector, as a DPMI host does.
    IrqHandler protected_mode_irq_handler(int irq) const { return pm_irq_[irq]; }
    void set_protected_mode_irq_handler(int irq, IrqHandler handler) { pm_irq_[irq] = std::move(handler); }

    // The real-mode interrupt vector table at linear 0..3FFh.
    FarPointer real_mode_vector(std::uint8_t n) const;
    void set_real_mode_vector(std::uint8_t n, FarPointer p);
    // Places a routine at a real-mode address (a handler in conventional
    // memory); calls to that address run it.
    FarPointer place_routine(std::uint32_t linear, RealModeRoutine routine);
    // Places a routine in the BIOS ROM area.
    FarPointer place_rom_routine(RealModeRoutine routine);
    // Calls whatever sits at a real-mode address (a routine placed there).
    void call_real_mode(FarPointer p, Registers& regs);
    // A software interrupt in real mode through the vector table: INT n.
    void int86(std::uint8_t n, Registers& regs);
    // Raises an IRQ line on the 8259s.
    void raise_irq(int irq) { pic_.raise(irq); }
    // What is wired to each IRQ line (IRQ 2 of the ISA bus is line 9): the
    // timer on 0 and the keyboard on 1 from the start, a card while it is
    // plugged in; nullptr for a line nothing drives.
    const char* irq_device(int line) const { return line >= 0 && line < 16 ? irq_devices_[line] : nullptr; }
    void wire_irq(int line, const char* device) {
        if (line >= 0 && line < 16) irq_devices_[line] = device;
    }

    // --- devices
    Vga& vga() { return vga_; }
    const Vga& vga() const { return vga_; }
    Pic& pic() { return pic_; }
    Pit& pit() { return pit_; }
    Keyboard& keyboard() { return keyboard_; }
    Bios& bios() { return *bios_; }
    const Bios& bios() const { return *bios_; }
    Dos& dos() { return *dos_; }

    // --- the outside world
    DisplaySink& display() { return *display_; }
    Console& console() { return *console_; }
    AudioSink& audio() { return *audio_; }
    void set_console(Console* c) { console_ = c ? c : &null_console_; }
    // Where keys come from: asked after every frame shown and while the BIOS
    // waits for a key (see pc/key_source.h).
    KeySource& key_source() { return *key_source_; }
    void set_key_source(KeySource* k) { key_source_ = k ? k : &no_keys_; }
    KeyQueue& key_queue() { return key_queue_; }
    // Hands the queued keys on: scan codes to the keyboard controller,
    // keystrokes to the BIOS type-ahead buffer.
    void take_keys();
    // Keys queued, bytes the keyboard controller has still to send, or an
    // IRQ 1 not yet taken.
    bool keys_in_flight() const {
        return !key_queue_.empty() || keyboard_.sending() || ((pic_.request_register() & 0x02) && !pic_.masked(1));
    }
    const MachineConfig& config() const { return config_; }

private:
    struct Event {
        Picoseconds when = 0;
        bool armed = false;
        std::function<void()> fire;  // empty: a free slot
    };

    void spend_until(Picoseconds target);
    void run_events_until(Picoseconds target);
    void find_next_event();
    void reflect_irqs_to_real_mode();
    void take_interrupts();
    void dispatch_irq(int irq);
    void on_retrace();
    // Returns how many reads it counted.
    std::uint64_t skip_repeated_reads(std::uint16_t port, std::uint8_t mask, Picoseconds first_read);
    void access(std::uint16_t port, std::uint16_t value, std::uint8_t width, bool write) {
        bus_.record(clock_.now(), port, value, width, write);
        if (tap_) tap_->access(clock_.now(), port, value, width, write);
    }

    MachineConfig config_;
    Clock clock_;
    Bus bus_;
    BusTap* tap_ = nullptr;
    std::array<const char*, 16> irq_devices_{"timer", "keyboard"};
    std::deque<Event> events_;  // a deque: a firing event may add another without moving itself
    static constexpr Picoseconds no_event = ~Picoseconds{0};
    Picoseconds next_event_ = no_event;  // the earliest armed event
    bool in_events_ = false;
    Pic pic_;
    Vga vga_;
    EventId retrace_event_ = -1;
    EventId pit_event_ = -1;
    EventId keyboard_event_ = -1;
    Pit pit_;
    Keyboard keyboard_;
    Ram conventional_;
    Ram extended_;
    bool interrupt_flag_ = true;
    CpuMode cpu_mode_ = CpuMode::real;
    std::array<IrqHandler, 16> pm_irq_;
    std::unordered_map<std::uint32_t, RealModeRoutine> routines_;
    static constexpr std::uint16_t first_rom_offset = 0x1000;
    std::uint16_t next_rom_offset_ = first_rom_offset;
    std::uint64_t frames_shown_ = 0;
    NullDisplay null_display_;
    NullConsole null_console_;
    NullAudio null_audio_;
    NoKeys no_keys_;
    DisplaySink* display_;
    Console* console_;
    AudioSink* audio_;
    KeySource* key_source_ = &no_keys_;
    KeyQueue key_queue_;
    std::unique_ptr<Bios> bios_;
    std::unique_ptr<Dos> dos_;
};

}  // namespace pc
