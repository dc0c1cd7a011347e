// Virtual time of the emulated PC.
//
// One monotonic count of picoseconds. Time moves only when the program
// touches the hardware (port accesses, BIOS and DOS calls) or idles; the
// computation between two accesses takes none. Conversions to and from the
// device clocks (VGA dot clock, PIT input clock) go through 128-bit products
// so that nothing drifts over a long run.
#pragma once

#include <cstdint>

namespace pc {

using Picoseconds = std::uint64_t;

inline constexpr Picoseconds ps_per_us = 1'000'000;
inline constexpr Picoseconds ps_per_second = 1'000'000'000'000;

// What one ISA bus cycle, and so one port access, costs.
inline constexpr Picoseconds port_access_cost = 1 * ps_per_us;

// Whole ticks of a clock of `hz` that have passed by time t.
constexpr std::uint64_t ticks_at(Picoseconds t, std::uint64_t hz) {
    return static_cast<std::uint64_t>(static_cast<unsigned __int128>(t) * hz / ps_per_second);
}

// The first picosecond at which `ticks` ticks of a clock of `hz` have passed.
constexpr Picoseconds time_of_tick(std::uint64_t ticks, std::uint64_t hz) {
    const unsigned __int128 num = static_cast<unsigned __int128>(ticks) * ps_per_second;
    return static_cast<Picoseconds>((num + hz - 1) / hz);
}

class Clock {
public:
    Picoseconds now() const { return now_; }
    std::uint64_t now_us() const { return now_ / ps_per_us; }
    void set(Picoseconds t) {
        if (t > now_) now_ = t;
    }
    // Power-on: time starts again from 0.
    void reset() { now_ = 0; }

private:
    Picoseconds now_ = 0;
};

}  // namespace pc
