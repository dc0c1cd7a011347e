// The page's wall clock: the performance clock, and a wait that hands control
// back to the browser until the first animation frame at or after the time
// asked for. A hidden tab gets no animation frames, so a run waits there
// until the tab is shown again (the pacer then starts a new schedule).
// It keeps the time spent waiting: the rest is the program's (--stats).
#pragma once

#include "host/core/pacing.h"

namespace host::web {

class PageClock final : public WallClock {
public:
    PageClock();
    time_point now() const override;
    void sleep_until(time_point t) override;
    // The share of the wall time since the clock was made spent outside its waits.
    double busy_share() const;

private:
    time_point started_;
    duration waited_{};
};

}  // namespace host::web
