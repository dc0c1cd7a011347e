#include "host/core/frame_sink.h"

#include <stdexcept>

#include "pc/exit.h"

namespace host {

void FrameSink::frame_shown(const pc::FrameInfo& info, const pc::Vga& vga) {
    if (stop_check_) stop_check_();
    if (restart_) {
        restart_ = false;
        ++machines_;
        throw RestartRun{};
    }
    // Only a run that shows its frames has a timeline to draw.
    if (timeline_) {
        const std::string chapter = chapters_ ? chapters_->current() : std::string();
        timeline_->seen(info.number, chapter);
        if (made_) made_(info.number, chapter);
    }
    if (gate_ && !gate_->frame(info.number, info.time_us)) return;
    const ShownFrame frame(info, vga, picture_, machines_);
    try {
        outputs_.frame(frame);
        if (presenter_) presenter_->present(frame, machines_);
    } catch (const std::runtime_error& e) {  // an OutputError, or the window could not be made
        failure_ = e.what();
        throw pc::HostStop{1};
    }
    if (limit_.reached(info.number, gate_ ? gate_->first_frame() : 0)) throw pc::HostStop{0};
    for (FrameStep* step : steps_) step->after_frame(info.number);
}

}  // namespace host
