// Frames shown at the VGA's rate into a recording at another rate: output
// frame k is the shown frame nearest in time to k / rate (never a blend), so
// a frame is recorded zero, one or more times as the rates fall. Shown frames
// are counted, not timed: the recording's timeline is the frames in order, as
// the music placed against them assumes.
#pragma once

#include <cstdint>

#include "host/outputs/recording_shape.h"

namespace host {

class FrameRetimer {
public:
    FrameRetimer(FrameRate shown, FrameRate recorded)
        : a_(std::uint64_t(shown.numerator) * std::uint64_t(recorded.denominator)),
          b_(std::uint64_t(shown.denominator) * std::uint64_t(recorded.numerator)) {}

    // How many times the next shown frame is recorded.
    int copies() {
        int n = 0;
        while (nearest_shown(next_) <= shown_) ++next_, ++n;
        ++shown_;
        return n;
    }

private:
    // The shown frame nearest to output frame k: round(k * a / b).
    std::uint64_t nearest_shown(std::uint64_t k) const { return (2 * k * a_ + b_) / (2 * b_); }

    std::uint64_t a_, b_;
    std::uint64_t shown_ = 0;  // shown frames counted so far
    std::uint64_t next_ = 0;   // the next output frame
};

}  // namespace host
