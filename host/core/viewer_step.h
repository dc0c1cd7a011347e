// The viewer's step after each frame's outputs and its present: it reads
// the frontend's viewer input and hands it to the viewer, and while the
// viewer is paused it holds the run here, after the frame on screen,
// waiting through the frontend's wait and reading the input again after
// each, until a step, a seek or the end of the pause lets the run go on.
#pragma once

#include <cstdint>
#include <functional>

#include "host/core/frame_steps.h"
#include "host/core/timeline.h"
#include "host/core/viewer.h"
#include "host/core/viewer_input.h"

namespace host {

class ViewerStep final : public FrameStep {
public:
    // `wait` lets a moment pass (a sleep, the browser's turn); `stop` throws
    // pc::HostStop to end the run while paused (a signal), none without one.
    ViewerStep(Viewer& viewer, const Timeline& timeline, ViewerInput& input, ViewerDisplay* display,
               std::function<void()> wait, void (*stop)())
        : viewer_(viewer), timeline_(timeline), input_(input), display_(display), wait_(std::move(wait)), stop_(stop) {}

    void after_frame(std::uint64_t frame) override;
    // The program has ended and the run is kept open (--keep-open): holds
    // the last frame, the timeline usable, until a seek (true: the run
    // starts again for it) or ESC or the window's close (false: it ends).
    bool hold_at_end();

private:
    // Hands the viewer what the user asked since the last read.
    void read();

    Viewer& viewer_;
    const Timeline& timeline_;
    ViewerInput& input_;
    ViewerDisplay* display_;
    std::function<void()> wait_;
    void (*stop_)();
    bool let_go_ = false;  // ESC or a close came
};

}  // namespace host
