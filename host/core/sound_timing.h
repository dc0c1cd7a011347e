// The audio device's side of the picture's schedule: when the sound of a
// moment of virtual time is heard, so that its picture is shown then, and
// when each picture was shown, for the figures of how far apart they were.
#pragma once

#include <cstdint>
#include <optional>

#include "host/core/pacing.h"

namespace host {

class SoundTiming {
public:
    virtual ~SoundTiming() = default;
    // When the sound of virtual time `time_us` is heard; none while the
    // device plays nothing (not started, muted, gone).
    virtual std::optional<WallClock::time_point> heard_at(std::uint64_t time_us) = 0;
    // The picture of virtual time `time_us` went on screen at `at`.
    virtual void picture_shown(std::uint64_t time_us, WallClock::time_point at) = 0;
    // The run has ended: no more sound comes, what is queued plays out.
    virtual void ending() {}
};

}  // namespace host
