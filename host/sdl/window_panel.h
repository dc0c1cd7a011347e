// The window's side of the viewer beyond the frames: the panel of help and
// live figures over the picture, as the viewer asks (? or F1, i). The
// figures are read a few times a second, not at every frame.
#pragma once

#include <chrono>
#include <functional>

#include "host/core/present_stats.h"
#include "host/core/timeline.h"
#include "host/core/viewer.h"
#include "host/core/viewer_input.h"
#include "host/sdl/window.h"

namespace host {

class WindowPanel final : public ViewerDisplay {
public:
    // `sound` reads the audio device's figures (none without a device).
    WindowPanel(Window& window, const Viewer& viewer, const Timeline& timeline, const PresentStats& stats,
                std::function<SoundFigures()> sound)
        : window_(window), viewer_(viewer), timeline_(timeline), stats_(stats), sound_(std::move(sound)) {}
    void update() override;

private:
    Window& window_;
    const Viewer& viewer_;
    const Timeline& timeline_;
    const PresentStats& stats_;
    std::function<SoundFigures()> sound_;
    std::chrono::steady_clock::time_point next_figures_{};
    bool was_shown_ = false;
};

}  // namespace host
