// The keys of --keys as a key source: each goes to the keyboard controller
// when its frame is shown, or, for a key given at a BIOS key wait, at that
// wait. While the BIOS waits for a key and keys are left, virtual time runs
// on towards the next one, so a headless run answers a menu from its script
// the same way every time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/cli/options.h"
#include "pc/key_source.h"

namespace host {

class ScriptedKeys final : public pc::KeySource {
public:
    explicit ScriptedKeys(const std::vector<ScriptedKey>& keys);
    void after_frame(std::uint64_t frame, pc::KeyQueue& queue) override;
    pc::KeyWait key_wanted(pc::KeyQueue& queue) override;
    // After a seek to frame `frame`: the keys up to it are the past.
    void skip_through(std::uint64_t frame);
    bool keys_left() const { return next_ < at_frame_.size() || next_at_wait_ < at_wait_.size(); }
    // The keys not given yet, by the moment they come (a wait's before its frame's).
    std::vector<ScriptedKey> remaining() const;

private:
    std::vector<ScriptedKey> at_frame_, at_wait_;  // each in delivery order
    std::size_t next_ = 0, next_at_wait_ = 0;
    std::uint64_t frames_shown_ = 0;
    std::uint32_t waits_ = 0;  // key waits since the last frame
};

// Puts one key on the queue.
void put_key(const ScriptedKey& key, pc::KeyQueue& queue);

}  // namespace host
