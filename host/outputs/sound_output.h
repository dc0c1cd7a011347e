// The sound of a run, on its way out of the host: one fan-out hands every
// block the machine's sound card plays to each output in turn (the WAV file,
// the recording, the audio device), with the virtual time it starts at.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pc/sinks.h"

namespace host {

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // A block that starts playing at virtual time `time_us`. Throws
    // OutputError when it cannot write.
    virtual void samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved,
                         std::uint64_t time_us) = 0;
    // Puts what it wrote in place at the end of a run that went well;
    // throws OutputError.
    virtual void finish() {}
    // The run starts again elsewhere (a seek): what is queued to play is
    // no longer the music.
    virtual void restart() {}
    // What the user should hear of how it finished (a file that filled up),
    // or empty.
    virtual std::string note() const { return {}; }
};

class SoundOutputs {
public:
    void add(std::unique_ptr<SoundOutput> output) { outputs_.push_back(std::move(output)); }
    bool empty() const { return outputs_.empty(); }
    void samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved, std::uint64_t time_us) {
        for (auto& o : outputs_) o->samples(format, interleaved, time_us);
    }
    void finish() {
        for (auto& o : outputs_) o->finish();
    }
    void restart() {
        for (auto& o : outputs_) o->restart();
    }
    std::vector<std::string> notes() const {
        std::vector<std::string> all;
        for (const auto& o : outputs_)
            if (std::string n = o->note(); !n.empty()) all.push_back(std::move(n));
        return all;
    }

private:
    std::vector<std::unique_ptr<SoundOutput>> outputs_;
};

}  // namespace host
