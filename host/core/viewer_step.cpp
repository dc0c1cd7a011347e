#include "host/core/viewer_step.h"

namespace host {

void ViewerStep::read() {
    ViewerAsks asks;
    input_.read(asks);
    for (ViewerKey key : asks.keys) viewer_.press(key, timeline_.shown());
    if (asks.seek_to) viewer_.go_to(*asks.seek_to);
    if (asks.let_run) viewer_.resume();
    if (asks.link_wanted && display_) display_->link(timeline_.shown(), viewer_.keys_to(timeline_.shown()));
}

void ViewerStep::after_frame(std::uint64_t) {
    read();
    if (viewer_.paused()) {
        // The frames still held for their sound go on screen first.
        viewer_.settle();
        if (display_) display_->paused_on();
    }
    if (display_) display_->update();
    while (viewer_.paused() && !viewer_.seeking() && !viewer_.consume_step()) {
        if (stop_) stop_();
        wait_();
        read();
        if (display_) display_->update();
    }
}

}  // namespace host
