// The viewer's controls of a run, with a media player's habits: pause,
// step a frame forward or back, seek 5 s or 60 s either way or to the start,
// halve or double the speed (1/8x to 8x) and back to 1x, go to the
// previous or next scene, and set the volume the user hears. The keys are the
// host's, never the program's; a seek goes to the run (Run::seek), which
// replays to its target exactly.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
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
    previous_scene,
    next_scene,
    volume_down,
    volume_up,
    mute,
    help,              // the keys over the picture
    stats,             // the live figures over the picture
    fast_forward,      // held: 8x until let go
    fast_forward_end,  // the key's release (no binding of its own)
    loop,              // A, then B, then no loop
    go_to,             // a time or frame typed (host/core/go_to_entry.h; the frontend's)
    next_look          // the window's next look (host/sdl/look.h; the frontend's)
};

class Viewer {
public:
    static constexpr int slowest = -3, fastest = 3;  // speed 2^-3 .. 2^3
    static constexpr std::uint64_t frames_2s = 140, frames_5s = 350, frames_60s = 4205;

    // `seek` asks the run for a seek to a frame.
    explicit Viewer(std::function<void(std::uint64_t)> seek) : seek_(std::move(seek)) {}

    // A key of the viewer's, while frame `shown` is on screen.
    void press(ViewerKey key, std::uint64_t shown);
    // A seek to `frame` (a click or drag on a timeline); a pause holds there.
    void go_to(std::uint64_t frame) { seek_to(frame); }
    bool paused() const { return paused_; }
    // What the user asked to see over the picture: the keys, the live figures.
    bool help_shown() const { return help_shown_; }
    bool stats_shown() const { return stats_shown_; }
    // The A-B loop: from A through B and again, by seek.
    std::optional<std::uint64_t> loop_a() const { return loop_a_; }
    std::optional<std::uint64_t> loop_b() const { return loop_b_; }
    // After frame `frame` is shown: the frame to seek back to, at B.
    std::optional<std::uint64_t> loop_back(std::uint64_t frame) const {
        if (loop_a_ && loop_b_ && frame >= *loop_b_ && !seeking_) return loop_a_;
        return std::nullopt;
    }
    // The program has ended and the run is kept open on its last frame.
    bool at_end() const { return at_end_; }
    void end_reached(bool at_end) { at_end_ = at_end; }
    // The speed as a power of two (8x while fast-forward is held).
    int speed() const { return held_fast_ ? fastest : speed_; }
    // The volume the user hears, 0 to 100 (%), and whether muted: the
    // device's alone (host/core/audible_sound.h), never the program's.
    static constexpr int volume_step = 5;
    int volume() const { return volume_; }
    bool muted() const { return muted_; }
    void set_volume(int volume);
    // The gain of the device's samples: cubic in the volume, as media
    // players have it, so that each step sounds alike.
    double gain() const {
        const double v = muted_ ? 0.0 : volume_ / 100.0;
        return v * v * v;
    }
    // Sound plays only at 1x, and not while paused or at the end.
    bool audible() const { return !paused_ && !at_end_ && speed() == 0; }
    // True once for each frame a step lets through while paused; the
    // schedule starts again from it.
    bool consume_step();
    // True once after the schedule changed (a pause ended, a new speed).
    bool consume_schedule_change();
    // A seek is on its way: a pause lets the run go on to it.
    bool seeking() const { return seeking_; }
    void seek_done() { seeking_ = false; }
    // The window lost the focus (pauses, when playing) or has it back (goes
    // on, when that pause is still on).
    void focus(bool has);
    // Lets a paused run go on (the window was closed: ESC must get through).
    void resume();
    // Before a pause holds the run: the frames shown but still waiting for
    // their sound go on screen, so that the frame paused on is the last shown.
    void on_settle(std::function<void()> settle) { settle_ = std::move(settle); }
    void settle() {
        if (settle_) settle_();
    }
    // A seek to the scene before the one at `shown` (or to its start) or
    // after it: the run knows where (Run::seek_to_scene).
    void on_scene_seek(std::function<void(std::uint64_t shown, bool forward)> seek) { scene_seek_ = std::move(seek); }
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
    std::function<void(std::uint64_t, bool)> scene_seek_;
    std::function<std::vector<ScriptedKey>(std::uint64_t)> keys_to_;
    bool paused_ = false;
    int speed_ = 0;
    int steps_ = 0;
    bool schedule_changed_ = false;
    bool seeking_ = false;
    bool at_end_ = false;
    int volume_ = 100;
    bool muted_ = false;
    bool help_shown_ = false, stats_shown_ = false;
    bool held_fast_ = false;
    bool paused_by_blur_ = false;
    std::optional<std::uint64_t> loop_a_, loop_b_;
};

}  // namespace host
