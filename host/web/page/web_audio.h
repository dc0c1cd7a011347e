// The machine's sound to the page's Web Audio output, which schedules it on
// the audio clock (at most 150 ms ahead; see web_host.js).
#pragma once

#include "pc/sinks.h"

namespace host::web {

class WebAudioOutput {
public:
    void samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved);
    // How often the page's queue of sound ran dry while playing.
    std::uint64_t underruns() const;
};

}  // namespace host::web
