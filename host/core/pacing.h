// Holds virtual time to the wall clock in a window. Each frame is due at an
// absolute time: the reference (the first frame's wall time) plus its
// virtual time since then, so that nothing drifts; a frame that comes late
// is shown at once and the next ones catch up. When the machine has fallen
// far behind (a blocking key read, a slow machine, a suspended process),
// the present becomes the new reference instead of a race to catch up.
//
// The pacer is a function of a WallClock: tests give it a fake one.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace host {

class WallClock {
public:
    using time_point = std::chrono::steady_clock::time_point;
    using duration = std::chrono::steady_clock::duration;
    virtual ~WallClock() = default;
    virtual time_point now() const = 0;
    virtual void sleep_until(time_point t) = 0;
};

class SystemClock final : public WallClock {
public:
    time_point now() const override;
    void sleep_until(time_point t) override;
};

class Pacer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds resync_after{100};

    explicit Pacer(WallClock& clock) : clock_(clock) {}

    // How long to wait before showing the frame of virtual time `time_us`
    // when the wall clock reads `now` (zero when late); resynchronises.
    Clock::duration delay(std::uint64_t time_us, Clock::time_point now);
    // The wall time at which that frame is due (after delay() saw it).
    Clock::time_point due(std::uint64_t time_us) const;
    // Sleeps until `lead` before the frame is due (the time a present
    // takes, so that it is on screen when due); returns its due time.
    Clock::time_point wait_for(std::uint64_t time_us, Clock::duration lead = Clock::duration::zero());
    WallClock& clock() { return clock_; }
    // Forgets the schedule: the next frame is due at once and sets a new one
    // (after a pause or a seek, when virtual time no longer follows the wall).
    void restart() { wall_reference_.reset(); }
    // Virtual time runs at 2^doublings of the wall's speed; the schedule
    // starts again.
    void set_speed(int doublings) {
        doublings_ = doublings;
        restart();
    }

private:
    WallClock& clock_;
    std::optional<Clock::time_point> wall_reference_;
    std::uint64_t virtual_reference_us_ = 0;
    int doublings_ = 0;
};

}  // namespace host
