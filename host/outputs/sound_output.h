// The sound of a run, on its way out of the host: one fan-out hands every
// block the machine's sound card plays to each output in turn (the WAV file,
// the recording, the audio device), with the virtual time it starts at.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/outputs/output_group.h"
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

class SoundOutputs : public OutputGroup<SoundOutput> {
public:
    void samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved, std::uint64_t time_us) {
        for (auto& o : outputs_) o->samples(format, interleaved, time_us);
    }
    void restart() {
        for (auto& o : outputs_) o->restart();
    }
};

}  // namespace host
