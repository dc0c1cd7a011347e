// The page's wall clock: the performance clock, and a wait that hands control
// back to the browser until the first animation frame at or after the time
// asked for. A hidden tab gets no animation frames, so a run waits there
// until the tab is shown again (the pacer then starts a new schedule).
#pragma once

#include "host/pacing.h"

namespace host::web {

class PageClock final : public WallClock {
public:
    time_point now() const override;
    void sleep_until(time_point t) override;
};

}  // namespace host::web
