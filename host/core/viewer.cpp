#include "host/core/viewer.h"

#include <algorithm>

namespace host {

void Viewer::press(ViewerKey key, std::uint64_t shown) {
    switch (key) {
    case ViewerKey::pause:
        paused_ = !paused_;
        schedule_changed_ = true;
        break;
    case ViewerKey::step_forward:
        // A step from a running picture pauses it where it is.
        if (paused_) ++steps_;
        paused_ = true;
        break;
    case ViewerKey::step_back:
        paused_ = true;
        seek_to(shown > 0 ? shown - 1 : 0);
        break;
    case ViewerKey::back_5s: seek_to(shown > frames_5s ? shown - frames_5s : 0); break;
    case ViewerKey::forward_5s: seek_to(shown + frames_5s); break;
    case ViewerKey::back_60s: seek_to(shown > frames_60s ? shown - frames_60s : 0); break;
    case ViewerKey::forward_60s: seek_to(shown + frames_60s); break;
    case ViewerKey::home: seek_to(0); break;
    case ViewerKey::slower:
    case ViewerKey::faster:
    case ViewerKey::normal_speed: {
        const int next = key == ViewerKey::normal_speed ? 0
                         : key == ViewerKey::slower     ? std::max(slowest, speed_ - 1)
                                                        : std::min(fastest, speed_ + 1);
        if (next != speed_) schedule_changed_ = true;
        speed_ = next;
        break;
    }
    case ViewerKey::inspector: break;
    }
}

bool Viewer::consume_step() {
    if (steps_ == 0) return false;
    --steps_;
    // The frame stepped to is due now, not when it would have been without the pause.
    schedule_changed_ = true;
    return true;
}

bool Viewer::consume_schedule_change() {
    const bool changed = schedule_changed_;
    schedule_changed_ = false;
    return changed;
}

void Viewer::resume() {
    if (paused_) schedule_changed_ = true;
    paused_ = false;
    steps_ = 0;
}

void Viewer::seek_to(std::uint64_t frame) {
    seeking_ = true;
    steps_ = 0;
    seek_(frame);
}

}  // namespace host
