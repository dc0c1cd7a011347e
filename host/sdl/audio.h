// The machine's sound on the SDL audio device. The music is resampled, by a
// ratio the rate control keeps adjusting, into a queue that the device's
// callback takes from at the device's own clock: the queue stays near its
// target depth, nothing is dropped and it does not run dry. The device
// opens with the first samples (if there is none, or it goes away, the run
// goes on silent after one line on stderr) and plays silence until the
// queue is filled; sound fades in when it starts and out when it stops
// (mute, a change of format, the end), so no edge clicks. At the end the
// queue plays out and the device is closed only once its last take has
// been heard.
//
// When the queue stands deeper than its target by more than the rate
// control could take back in about a second (a server whose sink woke
// slowly from suspend, a stall, a device that came back), the excess at its
// head is cut at once, across a short crossfade: that music is what the
// device did not ask for in time, and playing it would leave every later
// sound that much behind its picture for the rest of the run. (The WAV and
// the recordings keep every sample; only the device's copy is cut.)
//
// It tells the picture's schedule when each moment of the music is heard
// (SoundTiming), from the sound server's own latency where the server
// reports one (ServerLatency), and keeps the figures --stats prints.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/core/audio_device.h"
#include "host/core/pacing.h"
#include "host/core/present_stats.h"
#include "host/core/sound_timing.h"
#include "host/sdl/playback_clock.h"
#include "host/sdl/rate_control.h"
#include "host/sdl/resampler.h"
#include "host/sdl/server_latency.h"
#include "host/sdl/take_bursts.h"
#include "pc/sinks.h"

namespace host {

class AudioOutput final : public AudioDevice {
public:
    // The queue's room, beyond which samples would be dropped.
    static constexpr double queue_room_s = 1.0;
    // The fade at every start and stop, and the crossfade of a cut.
    static constexpr double fade_s = 0.005;
    // The queue is cut when, for all of a window, it stood deeper than its
    // target by more than this: the rate control takes back 5 ms a second,
    // and the depth's own ripple (a take, a block of the music) is below
    // the target.
    static constexpr double cut_beyond_s = 0.02;
    static constexpr double cut_window_s = 0.25;

    explicit AudioOutput(std::string program_name) : program_name_(std::move(program_name)) {}
    // Also tells `say` (the window's notice) when the run goes silent: a
    // launcher throws stderr away.
    void on_silent(std::function<void(const std::string&)> say) { say_silent_ = std::move(say); }
    ~AudioOutput() override;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    void samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved,
                 std::uint64_t time_us) override;
    // Fades out and forgets what is queued; samples are ignored until
    // resume(). For a pause or a seek.
    void mute() override;
    // Takes samples again: they play, faded in, once the queue is filled.
    void resume() override;
    // Plays out what is queued, then closes the device (for a new format,
    // or the end of the run).
    void stop();

    std::optional<WallClock::time_point> heard_at(std::uint64_t time_us) override;
    void ending() override;
    void picture_shown(std::uint64_t time_us, WallClock::time_point at) override;
    SoundFigures figures();

private:
    struct Take {
        std::uint64_t index, frames;
        std::chrono::steady_clock::time_point at;
    };
    static void callback(void* self, std::uint8_t* stream, int length);
    void fill(std::int16_t* out, std::uint64_t frames);
    // False with `error` empty when SDL says why (SDL_GetError).
    bool open(const pc::AudioFormat& format, std::string& error);
    // Waits until the device has played a fade to silence (bounded), then closes it.
    void fade_and_close();
    void take_takes();
    // Under the lock: the callback fades out, then forgets what is queued now.
    void fade_out();
    void push(std::span<const std::int16_t> interleaved);
    // Cuts `s` seconds from the head of the queue (less when it holds less).
    void cut(double s);
    // The server's latency for the stream, `latency_s`, read at `at`: the
    // delay from a take to its sound (on the server's thread).
    void server_reported(double latency_s, std::chrono::steady_clock::time_point at);
    // Waits until the last take has been heard (bounded).
    void wait_heard();

    std::string program_name_;
    std::function<void(const std::string&)> say_silent_;
    void going_silent(const std::string& why);
    bool subsystem_ = false;
    bool failed_ = false;
    bool server_tried_ = false;
    bool muted_ = false;
    std::uint32_t device_ = 0;  // an SDL_AudioDeviceID
    std::optional<pc::AudioFormat> format_;
    int channels_ = 0;
    double rate_ = 0, buffer_s_ = 0;
    std::optional<RateControl> control_;
    std::unique_ptr<Resampler> resampler_;
    std::optional<PlaybackClock> clock_;
    std::optional<std::chrono::steady_clock::time_point> last_update_;
    double block_s_ = 0;       // the longest block of the music so far
    double burst_s_seen_ = 0;  // the largest burst of takes the target covers
    double window_low_s_ = 0;  // the least excess over the target in this window
    std::optional<std::chrono::steady_clock::time_point> window_start_;
    std::unique_ptr<ServerLatency> server_;
    std::vector<std::int16_t> resampled_;
    std::vector<double> latencies_ms_;
    double lowest_ratio_ = 1, highest_ratio_ = 1;
    std::uint64_t dropped_ = 0, cut_ = 0;

    // Shared with the device's callback, under the lock.
    std::mutex lock_;
    std::vector<std::int16_t> ring_;        // interleaved frames; capacity queue_room_s
    std::uint64_t written_ = 0, read_ = 0;  // frames ever put in and taken out
    bool playing_ = false;                  // the queue was filled: the callback plays it
    bool muting_ = false;                   // fading out; then frames before forget_upto_ are not heard
    bool ending_ = false;                   // no more sound comes: running dry is no underrun
    std::uint64_t start_frames_ = 0;        // queued frames at which playing starts
    std::uint64_t forget_upto_ = 0;
    double gain_ = 0, gain_target_ = 1;
    std::uint64_t silent_takes_ = 0;  // takes that played only silence since the gain reached 0
    std::uint64_t underruns_ = 0;
    std::uint64_t takes_played_ = 0;
    std::chrono::steady_clock::time_point last_take_at_;
    // Every frame handed to the device, silence too, and the last take's.
    std::uint64_t delivered_ = 0;
    double last_fill_s_ = 0;
    std::optional<TakeBursts> bursts_;
    std::chrono::steady_clock::time_point last_fill_at_, last_sound_at_;
    bool filled_ = false;         // a take since the device opened
    std::vector<double> delays_;  // the server's last few, as delays from a take to its sound
    std::size_t next_delay_ = 0;
    std::optional<double> device_delay_s_;  // their median
    std::vector<Take> takes_;               // since the producer last looked
};

}  // namespace host
