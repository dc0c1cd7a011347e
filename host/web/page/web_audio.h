// The machine's sound to the page's Web Audio output, which schedules it on
// the audio clock (at most 150 ms ahead: beyond that the output is late, and
// the page cuts; see page_audio.js). The page tells when each block is heard
// (the browser's output timestamp, or the latency it reports), and the
// pictures are shown then.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "host/core/audio_device.h"
#include "host/core/present_stats.h"
#include "pc/sinks.h"

namespace host::web {

class WebAudioOutput final : public AudioDevice {
public:
    void samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved,
                 std::uint64_t time_us) override;
    // Silence, faded out (a pause, another speed, a seek); the next samples fade in.
    void mute() override;
    std::optional<WallClock::time_point> heard_at(std::uint64_t time_us) override;
    void picture_shown(std::uint64_t time_us, WallClock::time_point at) override;
    SoundFigures figures() const;

private:
    struct Anchor {
        std::uint64_t time_us;
        double heard_ms;  // on the performance clock
    };
    std::deque<Anchor> anchors_;
    std::vector<double> latencies_ms_, offsets_ms_;
};

}  // namespace host::web
