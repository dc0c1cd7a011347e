// The keys of --keys as a key source: each goes to the keyboard controller
// when its frame is shown, or, for a key given at a BIOS key wait, at that
// wait. While the BIOS waits for a key and keys are left, virtual time runs
// on towards the next one, so a headless run answers a menu from its script
// the same way every time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/cli/options.h"
#include "pc/key_source.h"

namespace host {

// The keys are read where they are, not copied: a list of millions is kept
// once. They must outlive the source.
class ScriptedKeys final : public pc::KeySource {
public:
    explicit ScriptedKeys(std::span<const ScriptedKey> keys);
    void after_frame(std::uint64_t frame, pc::KeyQueue& queue) override;
    pc::KeyWait key_wanted(pc::KeyQueue& queue) override;
    // After a seek to frame `frame`: the keys up to it are the past.
    void skip_through(std::uint64_t frame);
    // Keys still to give; a release held for the program to read its key
    // is none (no BIOS wait waits for it).
    bool keys_left() const { return next_ < keys_.size() || next_at_wait_ < keys_.size(); }
    // The keys not given yet, by the moment they come (a wait's before its frame's).
    std::vector<ScriptedKey> remaining() const;

private:
    // The next key at a frame and the next at a wait: each kind is given in
    // its own order, apart from the other's.
    const ScriptedKey* next_at_frame() const { return next_ < keys_.size() ? &keys_[next_] : nullptr; }
    const ScriptedKey* next_at_wait() const { return next_at_wait_ < keys_.size() ? &keys_[next_at_wait_] : nullptr; }
    void pass_at_frame() { next_ = following(next_ + 1, false); }
    void pass_at_wait() { next_at_wait_ = following(next_at_wait_ + 1, true); }
    std::size_t following(std::size_t from, bool at_wait) const;

    std::span<const ScriptedKey> keys_;  // in delivery order
    std::vector<ScriptedKey> held_;      // taps' releases due, waiting for the program to read the key
    std::size_t next_ = 0, next_at_wait_ = 0;
    std::uint64_t frames_shown_ = 0;
    std::uint32_t waits_ = 0;  // key waits since the last frame
};

// Puts one key on the queue.
void put_key(const ScriptedKey& key, pc::KeyQueue& queue);

}  // namespace host
