#include "host/core/scripted_keys.h"

#include <algorithm>

#include "pc/scan_codes.h"

namespace host {

// A typed key is queued as a finished keystroke; any other is sent as the scan code bytes of its
// press or release.
void put_key(const ScriptedKey& k, pc::KeyQueue& queue) {
    if (k.typed) {
        queue.keystroke({k.ascii, k.scan});
        return;
    }
    pc::send_set1({k.scan, k.extended}, k.press, [&](std::uint8_t b) { queue.scan_code(b); });
}

ScriptedKeys::ScriptedKeys(std::span<const ScriptedKey> keys)
    : keys_(keys), next_(following(0, false)), next_at_wait_(following(0, true)) {}

std::size_t ScriptedKeys::following(std::size_t from, bool at_wait) const {
    while (from < keys_.size() && keys_[from].at_wait != at_wait) ++from;
    return from;
}

void ScriptedKeys::after_frame(std::uint64_t frame, pc::KeyQueue& queue) {
    frames_shown_ = frame + 1;
    waits_ = 0;
    // A key meant for a wait that did not come before this frame comes now.
    for (const ScriptedKey* k; (k = next_at_wait()) && k->frame <= frame; pass_at_wait()) put_key(*k, queue);
    if (queue.last_key_read()) {
        for (const ScriptedKey& k : held_) put_key(k, queue);
        held_.clear();
    }
    for (const ScriptedKey* k; (k = next_at_frame()) && k->frame <= frame; pass_at_frame()) {
        if (k->until_read && !queue.last_key_read()) held_.push_back(*k);
        else put_key(*k, queue);
    }
}

void ScriptedKeys::skip_through(std::uint64_t frame) {
    // A release held past `frame` is not in the keys logged up to it: it is
    // still to come. One due after `frame` comes again from the list.
    std::erase_if(held_, [frame](const ScriptedKey& k) { return k.frame > frame; });
    next_ = following(0, false);
    next_at_wait_ = following(0, true);
    for (const ScriptedKey* k; (k = next_at_frame()) && k->frame <= frame;) pass_at_frame();
    for (const ScriptedKey* k; (k = next_at_wait()) && k->frame <= frame;) pass_at_wait();
    frames_shown_ = frame + 1;
    waits_ = 0;
}

std::vector<ScriptedKey> ScriptedKeys::remaining() const {
    std::vector<ScriptedKey> keys = held_;
    for (std::size_t i = std::min(next_, next_at_wait_); i < keys_.size(); ++i)
        if (i >= (keys_[i].at_wait ? next_at_wait_ : next_)) keys.push_back(keys_[i]);
    // `@12w` comes after 12 frames, `@12` after the thirteenth.
    std::stable_sort(keys.begin(), keys.end(), [](const ScriptedKey& a, const ScriptedKey& b) {
        return a.frame != b.frame ? a.frame < b.frame : a.at_wait && !b.at_wait;
    });
    return keys;
}

pc::KeyWait ScriptedKeys::key_wanted(pc::KeyQueue& queue) {
    bool given = false;
    for (const ScriptedKey* k; (k = next_at_wait()) && k->frame <= frames_shown_ && k->wait <= waits_; pass_at_wait()) {
        put_key(*k, queue);
        given = true;
    }
    ++waits_;
    if (given) return pc::KeyWait::key_given;
    return keys_left() ? pc::KeyWait::keys_later : pc::KeyWait::no_more_keys;
}

}  // namespace host
