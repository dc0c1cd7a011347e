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
#include <string>
#include <vector>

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

// The audio device's figures for --stats.
struct SoundFigures {
    std::vector<double> latencies_ms;  // from queueing to hearing, at each block
    std::vector<double> offsets_ms;    // sound after picture, at each picture
    double lowest_ratio = 1, highest_ratio = 1;
    std::uint64_t dropped = 0;  // samples
    std::uint64_t underruns = 0;
};

// The q-quantile (0..1) of some figures; 0 for none.
double quantile(std::vector<double> figures, double q);

// The figures --stats prints: how the presents kept to the schedule.
class PresentStats {
public:
    // A present later than this after its due time counts as late.
    static constexpr std::chrono::milliseconds late_after{2};

    // `started`: when the run began, for the time to the first present.
    explicit PresentStats(WallClock::time_point started = {}) : started_(started) {}
    void set_frames_shown(std::uint64_t n) { shown_ = n; }
    // A present `error` after its due time (before, when negative), finished at `at`.
    void presented(WallClock::duration error, WallClock::time_point at);
    void set_sound(SoundFigures figures) { sound_ = std::move(figures); }
    // A run without a window: its line has no presents and no device to speak of.
    void set_windowless() { windowless_ = true; }
    std::uint64_t frames_shown() const { return shown_; }
    std::uint64_t presented_count() const { return errors_us_.size(); }
    std::uint64_t late() const { return late_; }
    // The q-quantile (0..1) of the present errors, in microseconds.
    double error_quantile_us(double q) const;
    // From the start of the run to the end of the first present.
    std::optional<WallClock::duration> first_present() const { return first_; }
    // "frames shown 1400, presented 1380, late 0, present error p50 0.08 ms
    //  p99 0.41 ms max 0.90 ms, first present 38 ms after start, audio
    //  underruns 0, CPU 6.1% of a core"; with the device's figures, "audio
    //  latency p50 .. p99 .., picture-to-sound offset p50 .. p99 |..|, ratio
    //  0.9962..1.0008, samples dropped 0, underruns 0". Without a window:
    //  "frames shown 5000, CPU 99.1% of a core".
    std::string line(double cpu_share) const;

private:
    WallClock::time_point started_;
    std::optional<WallClock::duration> first_;
    std::uint64_t shown_ = 0, late_ = 0;
    bool windowless_ = false;
    SoundFigures sound_;
    std::vector<double> errors_us_;
};

// The process's CPU time (all threads, user and system) in seconds.
double process_cpu_seconds();

}  // namespace host
