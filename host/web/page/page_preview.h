// The timeline's preview on the page: the script says where the pointer is
// on the track (page_timeline_preview, in timeline_track_units, -1 when it
// has left); the program answers at once, and again whenever what shows
// there changes as the run goes on, with the small picture nearest the
// moment under the pointer (host/core/timeline_previews.h), or with the
// words that the run has not been there (webHost.timelinePreview,
// page_preview.js draws it).
#pragma once

#include <cstdint>
#include <optional>

#include "host/core/timeline.h"
#include "host/core/timeline_previews.h"

namespace host::web {

class PagePreview {
public:
    // The one the script's calls go to, while it lives.
    PagePreview(const Timeline& timeline, const TimelinePreviews& previews);
    ~PagePreview();
    PagePreview(const PagePreview&) = delete;
    PagePreview& operator=(const PagePreview&) = delete;

    // The pointer is at `at` of the track (none: it has left).
    void hover(std::optional<int> at);
    // Tells the page what the preview shows, when that changed.
    void update();

private:
    const Timeline& timeline_;
    const TimelinePreviews& previews_;
    std::optional<int> at_;
    // What the page was told: the pointer's frame and the picture's (none: no preview).
    std::optional<std::pair<std::uint64_t, const TimelinePreview*>> told_;
};

}  // namespace host::web

extern "C" {
// The pointer is over the timeline's track at 0..10000 across it, or -1: it has left.
void page_timeline_preview(int track_units);
}
