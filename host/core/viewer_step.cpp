/*
 * Hands the user's input to the viewer after each frame, and holds the run during a pause or at
 * its end by waiting and reading again. Pause, step and seek state stay in the viewer; `let_go_`
 * tells hold_at_end() to leave.
 */
#include "host/core/viewer_step.h"

namespace host {

void ViewerStep::read() {
    ViewerAsks asks;
    input_.read(asks);
    for (ViewerKey key : asks.keys) viewer_.press(key, timeline_.shown());
    if (asks.seek_to) viewer_.go_to(*asks.seek_to);
    if (asks.volume) viewer_.set_volume(*asks.volume);
    if (asks.focus) viewer_.focus(*asks.focus);
    if (asks.let_run) {
        viewer_.resume();
        let_go_ = true;
    }
    if (asks.link_wanted && display_) display_->link(timeline_.shown(), viewer_.keys_to(timeline_.shown()));
}

void ViewerStep::after_frame(std::uint64_t frame) {
    let_go_ = false;
    read();
    // A seek just read wins: loop_back() gives nothing while one is under way.
    if (const auto a = viewer_.loop_back(frame)) viewer_.go_to(*a);
    if (viewer_.paused()) {
        // The frames still held for their sound go on screen first.
        viewer_.settle();
        if (display_) display_->paused_on();
    }
    if (display_) display_->update();
    // consume_step() comes last, so a step is spent only when paused with no seek under way.
    while (viewer_.paused() && !viewer_.seeking() && !viewer_.consume_step()) {
        if (stop_) stop_();
        wait_();
        read();
        if (display_) display_->update();
    }
}

bool ViewerStep::hold_at_end() {
    viewer_.settle();
    viewer_.end_reached(true);
    if (display_) display_->paused_on();
    let_go_ = false;
    for (;;) {
        if (display_) display_->update();
        if (viewer_.seeking()) break;
        if (let_go_) break;
        if (stop_) stop_();
        wait_();
        read();
    }
    viewer_.end_reached(false);
    return viewer_.seeking();
}

}  // namespace host
