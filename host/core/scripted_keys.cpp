#include "host/core/scripted_keys.h"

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
    if (queue.last_key_read()) {
        for (const ScriptedKey& k : held_) put_key(k, queue);
        held_.clear();
    }
    while (next_ < at_frame_.size() && at_frame_[next_].frame <= frame) {
        const ScriptedKey& k = at_frame_[next_++];
        if (k.until_read && !queue.last_key_read()) held_.push_back(k);
        else put_key(k, queue);
    }
}

void ScriptedKeys::skip_through(std::uint64_t frame) {
    // A release held past `frame` is not in the keys logged up to it: it is
    // still to come. One due after `frame` comes again from the list.
    std::erase_if(held_, [frame](const ScriptedKey& k) { return k.frame > frame; });
    next_ = next_at_wait_ = 0;
    while (next_ < at_frame_.size() && at_frame_[next_].frame <= frame) ++next_;
    while (next_at_wait_ < at_wait_.size() && at_wait_[next_at_wait_].frame <= frame) ++next_at_wait_;
    frames_shown_ = frame + 1;
    waits_ = 0;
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
