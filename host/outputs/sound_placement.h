// Where the blocks of a run's sound go in a file whose first sample is the
// first frame's moment (when that frame began to be scanned out): silence
// before the card's first block, and across a pause of the card longer than
// a couple of blocks, so that a file's sample n is heard with the frame shown
// then. The WAV and a recording's sound track place their blocks alike, so
// a `.y4m` and a `.wav` mux in step and a recording's sound equals the WAV.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "host/outputs/frame_recorder.h"

namespace host {

class SoundPlacement {
public:
    static constexpr double frame_period_us = 1e6 * record_rate_den / record_rate_num;

    // The first frame that goes out, retraced at `retrace_us`; later calls change nothing.
    void first_frame(std::uint64_t retrace_us) {
        if (!origin_us_) origin_us_ = static_cast<double>(retrace_us) - frame_period_us;
    }
    // The silent sample frames due before a block of `sample_frames` that
    // starts at `time_us`, at `rate`; both count as placed. Sound that comes
    // before any frame starts the file itself.
    std::int64_t silence_before(std::uint64_t time_us, int rate, int sample_frames) {
        if (!origin_us_) origin_us_ = static_cast<double>(time_us);
        const auto due =
            static_cast<std::int64_t>(std::llround((static_cast<double>(time_us) - *origin_us_) * rate / 1e6));
        std::int64_t silence = 0;
        if ((placed_ == 0 && due > 0) || due > placed_ + 2 * std::int64_t{sample_frames}) silence = due - placed_;
        placed_ += silence + sample_frames;
        return silence;
    }

private:
    std::optional<double> origin_us_;
    std::int64_t placed_ = 0;  // sample frames placed so far, silence included
};

}  // namespace host
