// The device that plays the run's sound to the user (the audio device, Web
// Audio): it takes the sound as it is made, falls silent and plays again as
// the viewer's gate asks (host/core/audible_sound.h), and tells when each
// moment is heard, for the pictures (SoundTiming).
#pragma once

#include <cstdint>
#include <span>

#include "host/core/sound_timing.h"
#include "pc/sinks.h"

namespace host {

class AudioDevice : public SoundTiming {
public:
    virtual void samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved,
                         std::uint64_t time_us) = 0;
    // Fades out and forgets what is queued (a pause, another speed, a seek).
    virtual void mute() = 0;
    // Takes samples again after a mute; they fade in.
    virtual void resume() {}
};

}  // namespace host
