// The page through a run ahead (a seek's replay, a link's #t=): the program
// gives the browser its turn at least every few tens of milliseconds, so
// that the page paints and hears the user; the page shows how far the run
// has come under the picture and offers to stop it there (its button, ESC),
// and a new seek (the timeline, the go-to field) starts it again for the new
// target.
#pragma once

#include <cstdint>

#include "host/cli/options.h"
#include "host/core/run_ahead.h"
#include "host/core/timeline.h"
#include "host/web/page/page_input.h"

namespace host::web {

// The furthest the page runs ahead: a day of the program's time, some six
// million frames and under a minute of running ahead. A moment past it
// (which could take the page years) goes there instead.
inline constexpr std::uint64_t furthest_ahead_minutes = 24 * 60;
inline std::uint64_t furthest_ahead_frame() { return Timeline::frame_of_minute(furthest_ahead_minutes); }
// Whether `from` lies past that.
inline bool past_furthest_ahead(const ClipStart& from) {
    return from.frame ? *from.frame > furthest_ahead_frame() : from.time_us > furthest_ahead_minutes * 60'000'000;
}

class PageRunAhead final : public RunAheadWatch {
public:
    explicit PageRunAhead(PageInput& input) : input_(input) {}

    RunAheadAsks made(const RunAheadPlace& place) override;
    void over() override;

    // The longest the program keeps the browser before its turn, in ms: well
    // under the 50 ms past which a browser counts a task as long.
    static constexpr double slice_ms = 25;

private:
    PageInput& input_;
    double turn_due_ms_ = -1;  // when the browser's next turn is due; -1 outside a run ahead
    bool shown_ = false;       // the progress is on the page
};

}  // namespace host::web
