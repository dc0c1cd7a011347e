// The gate in front of the device that plays the run's sound to the user:
// the sound plays only at 1x and not while paused (Viewer::audible), fading
// at both edges, at the volume the user chose (Viewer::gain).
#pragma once

#include <cstdint>
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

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
        if (!playing_) return;
        const double gain = viewer_.gain();
        if (gain == 1.0 && gain_ == 1.0) return device_.samples(format, interleaved, time_us);
        // The user's volume, on the device's copy only; a change glides
        // across the block, without a click.
        scaled_.resize(interleaved.size());
        const std::size_t channels = static_cast<std::size_t>(std::max(1, format.channels));
        const std::size_t frames = interleaved.size() / channels;
        for (std::size_t f = 0; f < frames; ++f) {
            const double g = gain_ + (gain - gain_) * static_cast<double>(f + 1) / static_cast<double>(frames);
            for (std::size_t c = 0; c < channels; ++c) {
                const std::size_t i = f * channels + c;
                scaled_[i] = static_cast<std::int16_t>(std::lround(interleaved[i] * g));
            }
        }
        gain_ = gain;
        device_.samples(format, scaled_, time_us);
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
    double gain_ = 1.0;  // of the last block
    std::vector<std::int16_t> scaled_;
};

}  // namespace host
