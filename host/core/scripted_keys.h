// The keys of --keys as a key source: each goes to the keyboard controller
// when its frame is shown. While the BIOS waits for a key and keys are left,
// virtual time runs on towards the next one, so a headless run answers a
// menu from its script the same way every time.
#pragma once

#include <cstddef>
#include <vector>

#include "host/cli/options.h"
#include "pc/key_source.h"

namespace host {

class ScriptedKeys final : public pc::KeySource {
public:
    explicit ScriptedKeys(std::vector<ScriptedKey> keys) : keys_(std::move(keys)) {}
    void after_frame(std::uint64_t frame, pc::KeyQueue& queue) override;
    pc::KeyWait key_wanted(pc::KeyQueue&) override {
        return keys_left() ? pc::KeyWait::keys_later : pc::KeyWait::no_more_keys;
    }
    bool keys_left() const { return next_ < keys_.size(); }

private:
    std::vector<ScriptedKey> keys_;  // in delivery order
    std::size_t next_ = 0;
};

}  // namespace host
