// The viewer's side of the page, after every frame the machine shows: the
// viewer's keys, the timeline's taps and drags and the link to the moment
// shown, which the page queues; a pause held at the page's animation frames;
// and what the timeline shows, handed to the page to draw (web_host.js,
// page_timeline.js). None of it reaches the program.
#pragma once

#include <cstdint>
#include <string>

#include "host/core/timeline.h"
#include "host/core/viewer.h"
#include "host/web/page/canvas_presenter.h"
#include "host/web/page/page_clock.h"
#include "pc/key_source.h"

namespace host::web {

class PageViewer final : public pc::KeySource {
public:
    // Positions on the page's timeline are in these units across the track.
    static constexpr int track_units = 10000;

    PageViewer(Viewer& viewer, const Timeline& timeline, CanvasPresenter& presenter, PageClock& clock)
        : viewer_(viewer), timeline_(timeline), presenter_(presenter), clock_(clock) {}

    // Takes what the page queued; while paused, the run waits here.
    void after_frame(std::uint64_t frame, pc::KeyQueue& keys) override;
    // It gives the program no keys.
    pc::KeyWait key_wanted(pc::KeyQueue&) override { return pc::KeyWait::no_more_keys; }
    // The program has ended: the page's timeline shows its last state.
    void ended();

private:
    // Takes the viewer's actions the page queued.
    void take_actions();
    // Hands the timeline to the page when what it shows changed.
    void tell_page();
    // The link to the frame shown: its time (or number) and the keys that lead there.
    void answer_link();

    Viewer& viewer_;
    const Timeline& timeline_;
    CanvasPresenter& presenter_;
    PageClock& clock_;
    std::string told_;         // what the page was told last
    std::string told_chapters_;
};

// A frame's time as the `--from` it is given to: the whole milliseconds of
// `time_us` as M:SS.mmm without trailing zeros ("1:23.513", "0:07", "61:00.2").
std::string link_time(std::uint64_t time_us);

}  // namespace host::web
