// The figures --stats prints: how the presents kept to their schedule, and
// the audio device's figures beside them.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/core/pacing.h"

namespace host {

// The audio device's figures for --stats.
struct SoundFigures {
    std::vector<double> latencies_ms;  // from queueing to hearing, at each block
    std::vector<double> offsets_ms;    // sound after picture, at each picture
    double lowest_ratio = 1, highest_ratio = 1;
    std::uint64_t dropped = 0;  // samples
    std::uint64_t cut = 0;      // samples cut to bring a late queue back in step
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

}  // namespace host
