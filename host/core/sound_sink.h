// The machine's audio sink in a run: every block the sound card plays goes
// to the sound outputs (WAV, recording, audio device) with the time the card
// gives it. An output that cannot write stops the run; no output gets any
// sound after that.
#pragma once

#include "host/core/clip_gate.h"

#include <cstdint>
#include <span>
#include <string>

#include "host/outputs/sound_output.h"
#include "pc/sinks.h"

namespace host {

class SoundSink final : public pc::AudioSink {
public:
    // Sound goes out only while `gate` is open (all of it without one).
    explicit SoundSink(SoundOutputs& outputs, const ClipGate* gate = nullptr) : outputs_(outputs), gate_(gate) {}
    // Throws pc::HostStop{1} when an output fails (failure() says why).
    void samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved,
                 std::uint64_t time_us) override;
    const std::string& failure() const { return failure_; }

private:
    SoundOutputs& outputs_;
    const ClipGate* gate_;
    std::string failure_;
};

}  // namespace host
