/*
 * Turns virtual frame times into wall clock waits, measured from one reference pair. `wait_for()`
 * calls `delay()` first, as that may move the reference `due()` reads.
 */
#include "host/core/pacing.h"

#include <thread>

namespace host {

WallClock::time_point SystemClock::now() const { return std::chrono::steady_clock::now(); }

void SystemClock::sleep_until(time_point t) { std::this_thread::sleep_until(t); }

Pacer::Clock::duration Pacer::delay(std::uint64_t time_us, Clock::time_point now) {
    // Virtual time running backwards would make the unsigned subtraction in `due()` wrap.
    if (!wall_reference_ || time_us < virtual_reference_us_) {
        wall_reference_ = now;
        virtual_reference_us_ = time_us;
    }
    const Clock::time_point at = due(time_us);
    if (at > now) return at - now;
    // A frame 30 ms late keeps the reference, so later ones catch up; past 100 ms the schedule
    // restarts from now.
    if (now - at > resync_after) {
        wall_reference_ = now;
        virtual_reference_us_ = time_us;
    }
    return Clock::duration::zero();
}

Pacer::Clock::time_point Pacer::due(std::uint64_t time_us) const {
    if (!wall_reference_) return {};
    std::uint64_t us = time_us - virtual_reference_us_;
    // With 1 doubling, 20000 us of virtual time last 10000 us; with -1, 40000.
    us = doublings_ >= 0 ? us >> doublings_ : us << -doublings_;
    return *wall_reference_ + std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(us));
}

Pacer::Clock::time_point Pacer::wait_for(std::uint64_t time_us, Clock::duration lead) {
    const auto now = clock_.now();
    const auto d = delay(time_us, now);
    if (d > lead) clock_.sleep_until(now + d - lead);
    return due(time_us);
}

}  // namespace host
