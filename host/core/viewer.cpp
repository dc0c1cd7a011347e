#include "host/core/viewer.h"

#include <algorithm>

namespace host {

void Viewer::focus(bool has) {
    if (!has && !paused_) {
        paused_ = paused_by_blur_ = true;
    } else if (has && paused_by_blur_ && paused_) {
        paused_ = false;
        schedule_changed_ = true;
    }
    if (has) paused_by_blur_ = false;
}

void Viewer::press(ViewerKey key, std::uint64_t shown) {
    // A pause or step the user asks for is the user's, not the blur's.
    paused_by_blur_ = false;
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
    case ViewerKey::previous_scene:
    case ViewerKey::next_scene:
        if (!scene_seek_) break;
        seeking_ = true;
        steps_ = 0;
        scene_seek_(shown, key == ViewerKey::next_scene);
        break;
    case ViewerKey::volume_down: set_volume(volume_ - volume_step); break;
    case ViewerKey::volume_up: set_volume(volume_ + volume_step); break;
    case ViewerKey::mute: muted_ = !muted_; break;
    case ViewerKey::help: help_shown_ = !help_shown_; break;
    case ViewerKey::stats: stats_shown_ = !stats_shown_; break;
    case ViewerKey::loop:
        // As media players have it: A here, then B here, then no loop. A B
        // before A is a new A.
        if (!loop_a_ || loop_b_) {
            loop_a_ = loop_b_ ? std::nullopt : std::optional<std::uint64_t>(shown);
            loop_b_.reset();
        } else if (shown > *loop_a_) {
            loop_b_ = shown;
        } else {
            loop_a_ = shown;
        }
        break;
    case ViewerKey::go_to:
    case ViewerKey::next_look: break;  // the frontend's
    case ViewerKey::fast_forward:
    case ViewerKey::fast_forward_end: {
        // Back to the speed it had: 1x unless another was chosen.
        const bool held = key == ViewerKey::fast_forward;
        if (held != held_fast_ && speed_ != fastest) schedule_changed_ = true;
        held_fast_ = held;
        break;
    }
    }
}

void Viewer::set_volume(int volume) {
    volume_ = std::clamp(volume, 0, 100);
    // A volume asked for is heard.
    muted_ = false;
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
    // Steps not yet taken counted from the old place, so a seek drops them.
    steps_ = 0;
    seek_(frame);
}

}  // namespace host
