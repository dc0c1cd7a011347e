/*
 * Maps virtual microseconds to wall time from a pair of reference points set together, and sleeps
 * until each frame is due.
 */
#include "host/pacing.h"

#include <thread>

namespace host {

Pacer::Clock::duration Pacer::delay(std::uint64_t time_us, Clock::time_point now) {
    // Also restarts when virtual time goes back, as the unsigned subtraction below would wrap.
    if (!wall_reference_ || time_us < virtual_reference_us_) {
        wall_reference_ = now;
        virtual_reference_us_ = time_us;
    }
    const Clock::time_point due =
        *wall_reference_ + std::chrono::duration_cast<Clock::duration>(std::chrono::microseconds(time_us - virtual_reference_us_));
    if (due > now) return due - now;
    // A smaller delay keeps the reference, so later frames wait less and catch up.
    if (now - due > resync_after) {
        wall_reference_ = now;
        virtual_reference_us_ = time_us;
    }
    return Clock::duration::zero();
}

void Pacer::wait_for(std::uint64_t time_us) {
    const auto now = Clock::now();
    const auto d = delay(time_us, now);
    if (d > Clock::duration::zero()) std::this_thread::sleep_until(now + d);
}

}  // namespace host
