// What the user does in the window, polled once and sorted by whom it is
// for: the program's keys (set 1 bytes, for WindowKeys), the viewer's keys
// and the timeline's seeks (the run's viewer input), a close, and F12's
// screenshot, saved at once.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "host/core/viewer_input.h"
#include "host/sdl/probe_window.h"
#include "host/sdl/window_presenter.h"

namespace host {

class WindowEvents final : public ViewerInput {
public:
    explicit WindowEvents(WindowPresenter& presenter) : presenter_(presenter) {}

    // Looks at the window once more.
    void poll();
    // Polls, and adds what was asked of the viewer since the last read.
    void read(ViewerAsks& asks) override;
    // The program's bytes polled since the last call, in order.
    std::vector<std::uint8_t> program_bytes() { return std::exchange(program_bytes_, {}); }
    // True once after the window was closed.
    bool close_news() { return std::exchange(close_news_, false); }
    bool closed() const { return closed_; }
    // Polls: true when a key went down or the window was closed.
    bool key_or_close();

    WindowPresenter& presenter() { return presenter_; }
    // The inspector's key opens and closes `inspector`, which every poll refreshes.
    void inspect_with(InspectorWindow* inspector) { inspector_ = inspector; }
    // --pause-on-blur: the window's focus goes to the viewer, which pauses
    // while the window has it not.
    void pause_on_blur(bool on) { pause_on_blur_ = on; }

private:
    // One poll; true when a key went down.
    bool poll_once();

    WindowPresenter& presenter_;
    InspectorWindow* inspector_ = nullptr;
    std::vector<std::uint8_t> program_bytes_;
    ViewerAsks asks_;
    bool close_news_ = false;
    bool pause_on_blur_ = false;
    bool closed_ = false;
};

}  // namespace host
