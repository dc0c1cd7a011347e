#include "host/web/page/web_audio.h"

#include <emscripten.h>

namespace host::web {

namespace {

EM_JS(void, page_samples, (const std::int16_t* pcm, int count, int rate, int channels), {
    webHost.samples(HEAP16.subarray(pcm >> 1, (pcm >> 1) + count), rate, channels);
});

EM_JS(int, page_audio_underruns, (), { return webHost.audioUnderruns; });

}  // namespace

std::uint64_t WebAudioOutput::underruns() const { return static_cast<std::uint64_t>(page_audio_underruns()); }

void WebAudioOutput::samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved) {
    if (interleaved.empty()) return;
    page_samples(interleaved.data(), static_cast<int>(interleaved.size()), format.rate, format.channels);
}

}  // namespace host::web
