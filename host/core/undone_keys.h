// The live keys of a run that can seek, and the keys a seek back undid, as
// an editor's undo keeps them: after a seek back, the keys the user gave
// after the place sought to are given again at their moments, so that
// watching on (or seeking forward again) sees what was seen before, until
// the user gives a new key: from then on the undone keys are gone, and so
// is the run's future past it, which whoever listens (on_new_key) forgets.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "host/cli/key_list.h"
#include "host/core/scripted_keys.h"
#include "pc/key_source.h"

namespace host {

class UndoneKeys final : public pc::KeySource {
public:
    explicit UndoneKeys(pc::KeySource& live) : live_(live) {}

    void after_frame(std::uint64_t frame, pc::KeyQueue& queue) override;
    pc::KeyWait key_wanted(pc::KeyQueue& queue) override;

    // After a seek: `keys` were given after its target; they come again
    // unless the user gives a key first.
    void undo(std::vector<ScriptedKey> keys);
    // The undone keys still to come, in the order they were given.
    std::vector<ScriptedKey> pending() const;
    // Whether the user gave a key since the last undo().
    bool live_key_given() const { return live_key_given_; }
    // Tells `given` of every key the user gives, as it passes to the
    // machine: what the run makes from then on is new.
    void on_new_key(std::function<void()> given) { new_key_ = std::move(given); }

private:
    // Moves what the live sources put in `given` to `queue`; true when there was any.
    bool pass_live(pc::KeyQueue& given, pc::KeyQueue& queue);

    pc::KeySource& live_;
    std::vector<ScriptedKey> keys_;
    std::optional<ScriptedKeys> undone_;
    bool live_key_given_ = false;
    std::function<void()> new_key_;
};

}  // namespace host
