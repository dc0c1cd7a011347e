// The machine's sound on the SDL audio device, through SDL's queue. The
// device opens with the first samples; if there is none, the run goes on
// silent after one line on stderr. The queue is held to a bounded depth:
// samples that would queue more than max_queued_ms beyond the device's own
// buffer are dropped (in a window the frame pacing keeps the producer at real
// speed, so this only trims drift). Playback starts once start_queued_ms are
// queued beyond one device buffer: the device takes a whole buffer at a
// time, and a queue shallower than that runs dry at every take.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "pc/sinks.h"

namespace host {

class AudioOutput {
public:
    static constexpr int max_queued_ms = 150;
    static constexpr int start_queued_ms = 40;

    explicit AudioOutput(std::string program_name) : program_name_(std::move(program_name)) {}
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    void samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved);
    // Times the device ran dry while playing.
    std::uint64_t underruns() const { return underruns_; }

private:
    bool open(const pc::AudioFormat& format);
    void close();

    std::string program_name_;
    std::uint32_t device_ = 0;  // an SDL_AudioDeviceID
    std::optional<pc::AudioFormat> format_;
    std::uint64_t device_buffer_bytes_ = 0;  // what the device takes at a time
    bool failed_ = false;
    bool playing_ = false;
    bool subsystem_ = false;
    std::uint64_t underruns_ = 0;
};

}  // namespace host
