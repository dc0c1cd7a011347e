#include "host/sdl/window_panel.h"

#include <optional>

#include "host/core/viewer_panel.h"

namespace host {

void WindowPanel::update() {
    const bool shown = viewer_.help_shown() || viewer_.stats_shown();
    if (!shown) {
        if (was_shown_) window_.show_panel({});
        was_shown_ = false;
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // The figures move at every frame; four looks a second are enough to read them.
    if (was_shown_ && viewer_.stats_shown() && now < next_figures_) return;
    next_figures_ = now + std::chrono::milliseconds(250);
    std::optional<SoundFigures> sound;
    if (viewer_.stats_shown() && sound_) sound = sound_();
    window_.show_panel(
        viewer_panel_lines(viewer_, timeline_, stats_, sound ? &*sound : nullptr, window_.panel_columns()));
    was_shown_ = true;
}

}  // namespace host
