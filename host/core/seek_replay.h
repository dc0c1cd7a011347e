// The seek's replayer: the machine's keys in a run that can seek. A seek restarts the machine
// and the program and replays the keys logged up to the target from a
// script; from the target on (or from where the program waits for a key the
// log does not have) the live sources give them again, through the log.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/core/clip_gate.h"
#include "host/core/key_log.h"
#include "host/core/scripted_keys.h"

namespace host {

class SeekReplay final : public pc::KeySource {
public:
    SeekReplay(KeyLog& live, ClipGate& gate) : live_(live), gate_(gate) {}
    // Replays `keys` up to and including frame `target`, then goes live. Of
    // the run being replayed, `watched_frames` frames were shown with these
    // keys: a key wait they give no key for lasted at least that long.
    void replay(std::vector<ScriptedKey> keys, std::uint64_t target, std::uint64_t watched_frames) {
        replay_.reset();
        replay_keys_ = std::move(keys);
        replay_.emplace(replay_keys_);
        target_ = target;
        watched_frames_ = watched_frames;
        frames_shown_ = 0;
    }

    // The seek ends at frame `target` instead, this frame (the next scene's first).
    void retarget(std::uint64_t target) { target_ = target; }

    void after_frame(std::uint64_t frame, pc::KeyQueue& queue) override {
        if (!replay_) return live_.after_frame(frame, queue);
        frames_shown_ = frame + 1;
        replay_->after_frame(frame, queue);
        if (frame < target_) return;
        // The target is on screen: from here on the live sources, this frame's included.
        go_live(frame + 1);
        live_.after_frame(frame, queue);
    }
    pc::KeyWait key_wanted(pc::KeyQueue& queue) override {
        if (!replay_) return live_.key_wanted(queue);
        const pc::KeyWait wait = replay_->key_wanted(queue);
        if (wait != pc::KeyWait::no_more_keys) return wait;
        // The program waits for a key the log does not have. Where the run
        // was watched, it waited on: so does the replay.
        if (frames_shown_ < watched_frames_) return pc::KeyWait::keys_later;
        // Beyond, the seek stops here, and the user gives the key.
        gate_.open();
        go_live(frames_shown_);
        return pc::KeyWait::keys_later;
    }

private:
    void go_live(std::uint64_t frames_shown) {
        replay_.reset();
        replay_keys_ = {};
        live_.resume(frames_shown);
    }

    KeyLog& live_;
    ClipGate& gate_;
    std::vector<ScriptedKey> replay_keys_;  // what replay_ reads
    std::optional<ScriptedKeys> replay_;
    std::uint64_t target_ = 0;
    std::uint64_t watched_frames_ = 0;
    std::uint64_t frames_shown_ = 0;  // by the machine being replayed
};

}  // namespace host
