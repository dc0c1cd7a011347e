#include "host/sdl/rate_control.h"

#include <algorithm>
#include <cmath>

namespace host {

double RateControl::update(double depth_s, double elapsed_s) {
    if (elapsed_s <= 0) return ratio();
    elapsed_s = std::min(elapsed_s, 1.0);  // a stall is not a second of steady error
    smoothed_s_ += (depth_s - smoothed_s_) * (1 - std::exp(-elapsed_s / smoothing_s));
    // Too deep: the device plays slower than the music comes, so fewer
    // device frames per music frame.
    const double error_s = smoothed_s_ - target_s_;
    const double wanted_unclamped = -(proportional_gain * error_s + integral_gain * integral_);
    // The integral stops while the ratio is held at its limit in the
    // direction the error pushes (no wind-up).
    const bool held =
        (wanted_unclamped >= max_deviation && error_s < 0) || (wanted_unclamped <= -max_deviation && error_s > 0);
    if (!held) integral_ += error_s * elapsed_s;
    const double wanted =
        std::clamp(-(proportional_gain * error_s + integral_gain * integral_), -max_deviation, max_deviation);
    const double step = max_slew_per_s * elapsed_s;
    deviation_ = std::clamp(wanted, deviation_ - step, deviation_ + step);
    lowest_ = std::min(lowest_, deviation_);
    highest_ = std::max(highest_, deviation_);
    return ratio();
}

}  // namespace host
