// A logic analyser clipped onto the bus: while it is attached to the
// machine (Machine::attach_tap), it records every port access with its
// virtual time, every interrupt the CPU takes, and how the CPU spent the
// time between two vertical retraces. Detached (the default), the machine
// does not look at it.
//
// The record is kept a frame at a time: from one vertical retrace (power-on
// for the first frame) to the next, the same span as the frame the display
// announces at that second retrace. When a retrace starts, the frame that
// ends there is closed (last_frame()) and a new one opens.
//
// A polling loop (Machine::in8_while) is one entry: the port, the reads it
// made, the time of its first and of its last read, and the value that ended
// it (or, when a retrace cut the loop in two, the last value read before it).
// Interrupts and polls that span a retrace appear in both frames, marked.
//
// How the time went, innermost first: waiting for a key in the BIOS, halted
// until the next event (idle), polling a port, running an interrupt handler,
// or else the program's own work.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/clock.h"

namespace pc {

enum class TapActivity : std::uint8_t { work, interrupt, poll, idle, key_wait };
inline constexpr std::size_t tap_activity_count = 5;

struct TappedAccess {
    Picoseconds time = 0;       // the first read of a poll
    Picoseconds last_time = 0;  // the last read of a poll; `time` otherwise
    std::uint32_t reads = 1;    // a poll's reads; 1 for a single access
    std::uint16_t port = 0;
    std::uint16_t value = 0;  // a poll: the value that ended it
    std::uint8_t width = 8;   // 8 or 16, as the program issued it
    bool write = false;
    bool poll = false;
    bool continued = false;  // a poll that began in the frame before
    bool open = false;       // a poll still running at the frame's retrace
};

struct TappedInterrupt {
    Picoseconds taken = 0;         // when the CPU took it (the frame's start, when continued)
    Picoseconds ended = 0;         // when its handler returned (the frame's end, when open)
    int line = 0;                  // the IRQ line
    const char* device = nullptr;  // what is wired to it (Machine::irq_device)
    bool continued = false;        // taken in the frame before
    bool open = false;             // its handler still running at the frame's retrace
};

struct TapFrame {
    Picoseconds begin = 0;               // the retrace that opened it (0: power-on)
    Picoseconds end = 0;                 // the retrace that closed it
    std::vector<TappedAccess> accesses;  // in the order of their (first) time
    std::vector<TappedInterrupt> interrupts;
    std::array<Picoseconds, tap_activity_count> spent{};  // by TapActivity

    Picoseconds spent_on(TapActivity a) const { return spent[static_cast<std::size_t>(a)]; }
};

class BusTap {
public:
    // --- what the machine reports
    // Starts a new record at `now` (attached, or the machine reset).
    void start(Picoseconds now);
    void access(Picoseconds time, std::uint16_t port, std::uint16_t value, std::uint8_t width, bool write) {
        current_.accesses.push_back({time, time, 1, port, value, width, write, false, false, false});
    }
    void begin_poll(Picoseconds now, std::uint16_t port);
    // `reads` more reads of the innermost poll, the last at `last`.
    void poll_reads(std::uint32_t reads, Picoseconds last, std::uint8_t value);
    void end_poll(Picoseconds now);
    void begin_interrupt(Picoseconds now, int line, const char* device);
    void end_interrupt(Picoseconds now);
    // The CPU starts or stops waiting (halted, or in the BIOS's key wait).
    void enter(Picoseconds now, TapActivity activity);
    void leave(Picoseconds now);
    // A vertical retrace starts: the frame in progress ends here.
    void retrace(Picoseconds now);

    // --- what it has seen
    // The frame closed at the last retrace.
    const TapFrame& last_frame() const { return last_; }
    // The frame in progress, as far as it has come (its end: its latest access).
    const TapFrame& current_frame() const { return current_; }
    // Retraces since start().
    std::uint64_t frames_closed() const { return closed_; }

private:
    void push(Picoseconds now, TapActivity activity);
    void pop(Picoseconds now);
    void credit(Picoseconds now);

    TapFrame current_, last_;
    // What the CPU is doing, innermost last, and since when time is credited.
    std::vector<TapActivity> activities_;
    Picoseconds credited_until_ = 0;
    // The accesses of the polls, and the interrupts, still running.
    std::vector<std::size_t> open_polls_;
    std::vector<std::size_t> open_interrupts_;
    std::uint64_t closed_ = 0;
};

}  // namespace pc
