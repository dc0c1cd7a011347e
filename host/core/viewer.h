// The viewer's controls of a run, with a media player's habits: pause,
// step a frame forward or back, seek 5 s or 60 s either way or to the start,
// halve or double the speed (1/8x to 8x) and back to 1x. The keys are the
// host's, never the program's; a seek goes to the run (Run::seek), which
// replays to its target exactly.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/cli/key_list.h"

namespace host {

enum class ViewerKey {
    pause,
    step_forward,
    step_back,
    back_5s,
    forward_5s,
    back_60s,
    forward_60s,
    home,
    slower,
    faster,
    normal_speed,
    // Opens and closes the inspector: the frontend's, the viewer does nothing with it.
    inspector
};

class Viewer {
public:
    static constexpr int slowest = -3, fastest = 3;  // speed 2^-3 .. 2^3
    static constexpr std::uint64_t frames_5s = 350, frames_60s = 4205;

    // `seek` asks the run for a seek to a frame.
    explicit Viewer(std::function<void(std::uint64_t)> seek) : seek_(std::move(seek)) {}

    // A key of the viewer's, while frame `shown` is on screen.
    void press(ViewerKey key, std::uint64_t shown);
    // A seek to `frame` (a click or drag on a timeline); a pause holds there.
    void go_to(std::uint64_t frame) { seek_to(frame); }
    bool paused() const { return paused_; }
    // The speed as a power of two.
    int speed() const { return speed_; }
    // Sound plays only at 1x, and not while paused.
    bool audible() const { return !paused_ && speed_ == 0; }
    // True once for each frame a step lets through while paused; the
    // schedule starts again from it.
    bool consume_step();
    // True once after the schedule changed (a pause ended, a new speed).
    bool consume_schedule_change();
    // A seek is on its way: a pause lets the run go on to it.
    bool seeking() const { return seeking_; }
    void seek_done() { seeking_ = false; }
    // Lets a paused run go on (the window was closed: ESC must get through).
    void resume();
    // Before a pause holds the run: the frames shown but still waiting for
    // their sound go on screen, so that the frame paused on is the last shown.
    void on_settle(std::function<void()> settle) { settle_ = std::move(settle); }
    void settle() {
        if (settle_) settle_();
    }
    // The keys that lead to `frame`, as a --keys list gives them again: those
    // that reached the machine up to it and the script's after it (a link to
    // the moment shown). The run tells how.
    void on_keys_to(std::function<std::vector<ScriptedKey>(std::uint64_t)> keys_to) { keys_to_ = std::move(keys_to); }
    std::vector<ScriptedKey> keys_to(std::uint64_t frame) const {
        return keys_to_ ? keys_to_(frame) : std::vector<ScriptedKey>{};
    }

private:
    void seek_to(std::uint64_t frame);

    std::function<void(std::uint64_t)> seek_;
    std::function<void()> settle_;
    std::function<std::vector<ScriptedKey>(std::uint64_t)> keys_to_;
    bool paused_ = false;
    int speed_ = 0;
    int steps_ = 0;
    bool schedule_changed_ = false;
    bool seeking_ = false;
};

}  // namespace host
