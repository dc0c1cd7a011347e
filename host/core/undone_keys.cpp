/*
 * Merges the user's live keys with those a seek back undid. Live keys land in a queue of their own
 * first, so that pass_live() can tell whether there were any and, if so, drop the undone ones for
 * good.
 */
#include "host/core/undone_keys.h"

namespace host {

bool UndoneKeys::pass_live(pc::KeyQueue& given, pc::KeyQueue& queue) {
    if (given.empty()) return false;
    while (const auto e = given.pop()) {
        if (e->kind == pc::KeyEvent::Kind::keystroke) queue.keystroke(e->keystroke);
        else queue.scan_code(e->scan_code);
    }
    // A new key: the undone ones are no longer what comes next.
    undone_.reset();
    keys_.clear();
    live_key_given_ = true;
    // Runs last, once per batch of keys, so the listener already finds live_key_given() true and
    // pending() empty.
    if (new_key_) new_key_();
    return true;
}

void UndoneKeys::after_frame(std::uint64_t frame, pc::KeyQueue& queue) {
    pc::KeyQueue given;
    live_.after_frame(frame, given);
    if (pass_live(given, queue)) return;
    if (undone_) undone_->after_frame(frame, queue);
}

pc::KeyWait UndoneKeys::key_wanted(pc::KeyQueue& queue) {
    // A key undone at this very wait comes before the user is asked.
    pc::KeyWait undone = pc::KeyWait::no_more_keys;
    if (undone_) {
        undone = undone_->key_wanted(queue);
        if (undone == pc::KeyWait::key_given) return undone;
    }
    pc::KeyQueue given;
    const pc::KeyWait live = live_.key_wanted(given);
    if (pass_live(given, queue)) return pc::KeyWait::key_given;
    // Live keys that may still come outrank the undone list's answer, so the end of that list
    // alone does not end the wait.
    return live == pc::KeyWait::keys_later ? live : undone;
}

void UndoneKeys::undo(std::vector<ScriptedKey> keys) {
    keys_ = std::move(keys);
    undone_.emplace(keys_);
    live_key_given_ = false;
}

std::vector<ScriptedKey> UndoneKeys::pending() const {
    return undone_ ? undone_->remaining() : std::vector<ScriptedKey>{};
}

}  // namespace host
