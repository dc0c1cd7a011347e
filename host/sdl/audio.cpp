#include "host/sdl/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "host/posix/quiet_stderr.h"

namespace host {

AudioOutput::~AudioOutput() {
    close();
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::close() {
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
}

bool AudioOutput::open(const pc::AudioFormat& format) {
    const QuietStderr quiet;  // the sound library's own lines; ours says what happened
    if (!subsystem_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        subsystem_ = true;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = format.rate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(format.channels);
    // A buffer of 40 ms, a whole number of milliseconds at the usual rates:
    // a device that times itself in milliseconds then keeps real time.
    want.samples = static_cast<Uint16>(std::clamp(format.rate / 25, 256, 4096));
    want.callback = nullptr;  // the queue
    // No changes allowed: SDL converts to what the device takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) return false;
    device_buffer_bytes_ = std::uint64_t{have.samples} * static_cast<std::uint64_t>(format.channels) * 2;
    playing_ = false;  // starts once a little is queued, so that it does not start by running dry
    return true;
}

void AudioOutput::samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved) {
    if (failed_ || format.rate <= 0 || format.channels <= 0) return;
    if (!format_ || !(*format_ == format)) {
        close();
        format_ = format;
        if (!open(format)) {
            failed_ = true;
            std::fprintf(stderr, "%s: no audio device (%s); running silent\n", program_name_.c_str(), SDL_GetError());
            return;
        }
    }
    const std::uint64_t bytes_per_ms = std::uint64_t(format.rate) * format.channels * 2 / 1000;
    const std::uint64_t queued = SDL_GetQueuedAudioSize(device_);
    if (playing_ && queued == 0) ++underruns_;
    if (queued > device_buffer_bytes_ + bytes_per_ms * max_queued_ms) return;
    SDL_QueueAudio(device_, interleaved.data(), static_cast<Uint32>(interleaved.size_bytes()));
    if (!playing_ && SDL_GetQueuedAudioSize(device_) >= device_buffer_bytes_ + bytes_per_ms * start_queued_ms) {
        SDL_PauseAudioDevice(device_, 0);
        playing_ = true;
    }
}

}  // namespace host
