// The device's takes that come back to back (a server that asks for a
// deeper buffer in bigger pieces) are one burst, which the queue must hold
// at once: the queue's target covers the largest burst the device keeps
// asking in. A burst counts once bursts of its size have come three times:
// a server catching up after a stall, or one late wake-up of a loaded
// machine, asks once for all it missed, and covering that would leave the
// sound that much behind its picture for the rest of the run. Not from the
// first second either (a server filling its buffer). Pure arithmetic over
// the takes' times; the device's callback feeds it under the output's lock.
#pragma once

#include <algorithm>
#include <array>
#include <optional>

namespace host {

class TakeBursts {
public:
    // Bursts of at least this much are a catch-up whatever their count.
    static constexpr double catch_up_s = 0.5;
    static constexpr double settling_s = 1.0;

    // `buffer_s`: the device's take; takes closer than half of it belong
    // to one burst.
    explicit TakeBursts(double buffer_s) : buffer_s_(buffer_s) {}

    // A take of `take_s` came at `at_s` (seconds on any steady clock).
    void take(double at_s, double take_s) {
        if (!first_at_s_) first_at_s_ = at_s;
        if (taken_ && at_s - last_at_s_ < buffer_s_ / 2) {
            burst_s_ += take_s;
        } else {
            if (taken_) ended(burst_at_s_, burst_s_);
            burst_s_ = take_s;
            burst_at_s_ = at_s;
        }
        taken_ = true;
        last_at_s_ = at_s;
    }

    // The largest burst that has come three times (0 before that).
    double covered_s() const { return largest_[2]; }

private:
    void ended(double at_s, double s) {
        if (at_s - *first_at_s_ < settling_s || s >= catch_up_s || s <= largest_[2]) return;
        // The three largest, largest first.
        largest_[2] = s;
        std::sort(largest_.begin(), largest_.end(), [](double a, double b) { return a > b; });
    }

    double buffer_s_;
    bool taken_ = false;
    std::optional<double> first_at_s_;
    double last_at_s_ = 0, burst_at_s_ = 0, burst_s_ = 0;
    std::array<double, 3> largest_{};
};

}  // namespace host
