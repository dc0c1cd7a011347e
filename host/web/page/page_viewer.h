// What the page shows of the viewer beyond the frames: the timeline, handed
// to the page to draw when what it shows changed (web_host.js,
// page_timeline.js), the frame a pause holds on the canvas, and the link to
// the moment shown.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/core/timeline.h"
#include "host/core/viewer_input.h"
#include "host/web/page/canvas_presenter.h"
#include "host/web/page/page_probe.h"
#include "host/web/page/page_preview.h"

namespace host::web {

// What the page's timeline was told: positions in timeline_track_units.
struct TimelineShown {
    int shown = 0;
    int reached = 0;
    std::string label;
    bool paused = false;
    int speed = 0;
    int volume = 100;  // heard, 0 when muted
    bool operator==(const TimelineShown&) const = default;
};

struct ChapterShown {
    int at = 0;
    std::string name;
    bool operator==(const ChapterShown&) const = default;
};

class PageViewer final : public ViewerDisplay {
public:
    // `panel_lines` says what the viewer shows over the picture (help, figures).
    PageViewer(const Timeline& timeline, const Viewer& viewer, CanvasPresenter& presenter,
               std::function<std::vector<std::string>()> panel_lines = {})
        : timeline_(timeline), viewer_(viewer), presenter_(presenter), panel_lines_(std::move(panel_lines)) {}

    void update() override {
        tell_page();
        if (inspector_) inspector_->update();
    }
    // The inspector's panel is told with the timeline.
    void tell_inspector(PageInspector* inspector) { inspector_ = inspector; }
    // The frame paused on is on the canvas, though the display's refresh had passed it by.
    void paused_on() override { presenter_.show_skipped(); }
    // Its time (or number) and the keys that lead there.
    void link(std::uint64_t frame, const std::vector<ScriptedKey>& keys) override;
    // The program has ended: the page's timeline shows its last state.
    void ended() { tell_page(); }
    // The timeline's preview follows the run too.
    void update_too(PagePreview& preview) { preview_ = &preview; }

private:
    // Hands the timeline to the page when what it shows changed.
    void tell_page();

    const Timeline& timeline_;
    const Viewer& viewer_;
    CanvasPresenter& presenter_;
    // The volume and mute the page keeps for the next visit, as last told.
    std::optional<std::pair<int, bool>> told_choice_;
    std::optional<TimelineShown> told_;
    std::vector<ChapterShown> told_chapters_;
    PagePreview* preview_ = nullptr;
    std::function<std::vector<std::string>()> panel_lines_;
    std::vector<std::string> told_panel_;
    double next_panel_ms_ = 0;
    PageInspector* inspector_ = nullptr;
};

// A frame's time as the `--from` it is given to: the whole milliseconds of
// `time_us` as M:SS.mmm without trailing zeros ("1:23.513", "0:07", "61:00.2").
std::string link_time(std::uint64_t time_us);

}  // namespace host::web
