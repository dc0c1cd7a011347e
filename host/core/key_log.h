// Every key that reaches the machine, from whichever source (window,
// terminal, page, script), with the frame at which it came: a key source
// that passes on what the run's sources give and notes each key. Replayed
// as --keys, the log gives every key at the same moment again, so that the
// run shows the same frames.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "host/cli/key_list.h"
#include "pc/key_source.h"

namespace host {

class KeyLog final : public pc::KeySource {
public:
    explicit KeyLog(pc::KeySource& sources) : sources_(sources) {}
    void after_frame(std::uint64_t frame, pc::KeyQueue& queue) override;
    pc::KeyWait key_wanted(pc::KeyQueue& queue) override;
    // In the order they reached the machine.
    const std::vector<ScriptedKey>& keys() const { return keys_; }
    // After a seek: the keys of the new past, replayed by others; the log
    // goes on after them once `frames_shown` frames have been shown.
    void restart(std::vector<ScriptedKey> keys) { keys_ = std::move(keys); }
    void resume(std::uint64_t frames_shown) {
        frames_shown_ = frames_shown;
        waits_ = 0;
    }

private:
    // Moves what the sources gave into `queue`, noting each key.
    void pass_on(pc::KeyQueue& queue, ScriptedKey when);

    pc::KeySource& sources_;
    pc::KeyQueue given_;
    std::vector<ScriptedKey> keys_;
    std::uint64_t frames_shown_ = 0;
    std::uint32_t waits_ = 0;  // key waits since the last frame
};

// --save-keys: the log as a --keys list (check_output_path() at the start
// tells early whether it can be written); throws OutputError.
void save_key_list(const std::filesystem::path& file, const KeyLog& log);

}  // namespace host
