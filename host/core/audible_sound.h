// The gate in front of the device that plays the run's sound to the user:
// the sound plays only at 1x and not while paused (Viewer::audible), fading
// at both edges.
#pragma once

#include <cstdint>
#include <span>

#include "host/core/audio_device.h"
#include "host/core/viewer.h"
#include "host/outputs/sound_output.h"
#include "pc/sinks.h"

namespace host {

// The last of the run's sound outputs, in front of the device.
class AudibleSound final : public SoundOutput {
public:
    AudibleSound(AudioDevice& device, const Viewer& viewer) : device_(device), viewer_(viewer) {}
    void samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved,
                 std::uint64_t time_us) override {
        follow_viewer();
        if (playing_) device_.samples(format, interleaved, time_us);
    }
    // Mutes or resumes the device as the viewer asks, now: a pause holds the
    // run before any more sound comes, and the device must fade out then,
    // not run dry with a click.
    void follow_viewer() {
        const bool audible = viewer_.audible();
        if (audible == playing_) return;
        if (audible) device_.resume();
        else device_.mute();
        playing_ = audible;
    }
    // A seek: what is queued is no longer the music.
    void restart() override {
        device_.mute();
        playing_ = false;
    }

private:
    AudioDevice& device_;
    const Viewer& viewer_;
    bool playing_ = true;
};

}  // namespace host
