#include "host/core/scripted_keys.h"

#include <algorithm>

#include "pc/scan_codes.h"

namespace host {

void put_key(const ScriptedKey& k, pc::KeyQueue& queue) {
    if (k.typed) {
        queue.keystroke({k.ascii, k.scan});
        return;
    }
    pc::send_set1({k.scan, k.extended}, k.press, [&](std::uint8_t b) { queue.scan_code(b); });
}

ScriptedKeys::ScriptedKeys(const std::vector<ScriptedKey>& keys) {
    for (const ScriptedKey& k : keys) (k.at_wait ? at_wait_ : at_frame_).push_back(k);
}

void ScriptedKeys::after_frame(std::uint64_t frame, pc::KeyQueue& queue) {
    frames_shown_ = frame + 1;
    waits_ = 0;
    // A key meant for a wait that did not come before this frame comes now.
    while (next_at_wait_ < at_wait_.size() && at_wait_[next_at_wait_].frame <= frame)
        put_key(at_wait_[next_at_wait_++], queue);
    while (next_ < at_frame_.size() && at_frame_[next_].frame <= frame) put_key(at_frame_[next_++], queue);
}

void ScriptedKeys::skip_through(std::uint64_t frame) {
    next_ = next_at_wait_ = 0;
    while (next_ < at_frame_.size() && at_frame_[next_].frame <= frame) ++next_;
    while (next_at_wait_ < at_wait_.size() && at_wait_[next_at_wait_].frame <= frame) ++next_at_wait_;
    frames_shown_ = frame + 1;
    waits_ = 0;
}

std::vector<ScriptedKey> ScriptedKeys::remaining() const {
    std::vector<ScriptedKey> keys(at_wait_.begin() + static_cast<std::ptrdiff_t>(next_at_wait_), at_wait_.end());
    keys.insert(keys.end(), at_frame_.begin() + static_cast<std::ptrdiff_t>(next_), at_frame_.end());
    // `@12w` comes after 12 frames, `@12` after the thirteenth.
    std::stable_sort(keys.begin(), keys.end(), [](const ScriptedKey& a, const ScriptedKey& b) {
        return a.frame != b.frame ? a.frame < b.frame : a.at_wait && !b.at_wait;
    });
    return keys;
}

pc::KeyWait ScriptedKeys::key_wanted(pc::KeyQueue& queue) {
    bool given = false;
    while (next_at_wait_ < at_wait_.size() && at_wait_[next_at_wait_].frame <= frames_shown_ &&
           at_wait_[next_at_wait_].wait <= waits_) {
        put_key(at_wait_[next_at_wait_++], queue);
        given = true;
    }
    ++waits_;
    if (given) return pc::KeyWait::key_given;
    return keys_left() ? pc::KeyWait::keys_later : pc::KeyWait::no_more_keys;
}

}  // namespace host
