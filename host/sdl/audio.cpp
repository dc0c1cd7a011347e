#include "host/sdl/audio.h"

#include "host/sdl/sdl_library.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "host/posix/quiet_stderr.h"
#include "host/sdl/device_open.h"

namespace host {

namespace {

// The frames the device takes at a time: about 20 ms, a whole number of
// milliseconds (a device that times itself in milliseconds then keeps real
// time). SDL's disk driver times itself by sleeping and loses a fraction of
// a millisecond at each take, 0.3% to 0.5% at 60 ms on a busy machine:
// 100 ms keeps its clock well within what the rate control covers.
int buffer_frames(int rate, bool sleeping_driver) {
    const int ms_wanted = sleeping_driver ? 100 : 20;
    for (int ms = ms_wanted; ms < 200; ++ms)
        if (rate * ms % 1000 == 0) return std::clamp(rate * ms / 1000, 64, 8192);
    return std::clamp(rate * ms_wanted / 1000, 64, 8192);
}

// A device that has not started in this long will not (device_open.h).
constexpr std::chrono::seconds open_limit{5};

}  // namespace

AudioOutput::~AudioOutput() {
    stop();
    server_.reset();  // its thread reports under lock_: gone before the lock is
    if (subsystem_ && !audio_open_abandoned()) sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioOutput::open(const pc::AudioFormat& format, std::string& error) {
    if (!sdl_library::load(error)) return false;  // loaded with the window, which comes first
    const QuietStderr quiet;                      // the sound library's own lines; ours says what happened
    if (!subsystem_) {
        if (sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        subsystem_ = true;
    }
    const char* driver = sdl().SDL_GetCurrentAudioDriver();
    SDL_AudioSpec want{}, have{};
    want.freq = format.rate;
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(format.channels);
    want.samples = static_cast<Uint16>(buffer_frames(format.rate, driver && std::strcmp(driver, "disk") == 0));
    want.callback = &AudioOutput::callback;
    want.userdata = this;
    // No changes allowed: SDL converts to what the device takes.
    device_ = open_audio_device_within(want, have, open_limit, error);
    if (!device_) return false;
    channels_ = format.channels;
    rate_ = format.rate;
    buffer_s_ = have.samples / rate_;
    control_.emplace(RateControl::target_for(buffer_s_, 0));
    try {
        resampler_ = std::make_unique<Resampler>(channels_);
    } catch (const std::runtime_error& e) {
        sdl().SDL_CloseAudioDevice(device_);
        device_ = 0;
        sdl().SDL_SetError("%s", e.what());
        return false;
    }
    clock_.emplace(rate_, buffer_s_);
    last_update_.reset();
    block_s_ = burst_s_seen_ = 0;
    window_start_.reset();
    // The server's own latency for the stream, where SDL plays through one
    // that libpulse reaches (PulseAudio, PipeWire's pulse server, ALSA's
    // pulse plugin); asked once, kept for the run.
    const bool may_have_server = driver && (std::strcmp(driver, "pulseaudio") == 0 ||
                                            std::strcmp(driver, "pipewire") == 0 || std::strcmp(driver, "alsa") == 0);
    if (may_have_server && !server_tried_) {
        server_tried_ = true;
        server_ = ServerLatency::connect(
            [this](double latency_s, std::chrono::steady_clock::time_point at) { server_reported(latency_s, at); });
    }
    {
        const std::lock_guard hold(lock_);
        ring_.assign(static_cast<std::size_t>(queue_room_s * rate_) * channels_, 0);
        written_ = read_ = 0;
        playing_ = muting_ = ending_ = false;
        start_frames_ = 0;
        takes_played_ = 0;
        gain_ = 0;
        gain_target_ = 1;
        forget_upto_ = 0;
        takes_.clear();
        takes_.reserve(256);
        delivered_ = 0;
        filled_ = false;
        bursts_.emplace(buffer_s_);
        delays_.clear();
        next_delay_ = 0;
        device_delay_s_.reset();
    }
    sdl().SDL_PauseAudioDevice(device_, 0);  // silence until the queue is filled
    return true;
}

void AudioOutput::callback(void* self, std::uint8_t* stream, int length) {
    auto* output = static_cast<AudioOutput*>(self);
    output->fill(reinterpret_cast<std::int16_t*>(stream), static_cast<std::uint64_t>(length) / 2 / output->channels_);
}

void AudioOutput::fill(std::int16_t* out, std::uint64_t frames) {
    const auto now = std::chrono::steady_clock::now();
    const std::lock_guard hold(lock_);
    const std::uint64_t channels = static_cast<std::uint64_t>(channels_);
    const std::uint64_t room = ring_.size() / channels;
    const double step = 1 / (fade_s * rate_);
    const double take_s = static_cast<double>(frames) / rate_;
    bursts_->take(std::chrono::duration<double>(now.time_since_epoch()).count(), take_s);
    last_fill_at_ = now;
    last_fill_s_ = take_s;
    filled_ = true;
    delivered_ += frames;
    // It starts (and starts again after running dry) where this take leaves
    // the queue at start_frames_ less a take: silence first, the music at the
    // end of the take.
    std::uint64_t silent = 0;
    if (!playing_ && start_frames_ > 0 && !muting_) {
        const std::uint64_t left = start_frames_ > frames ? start_frames_ - frames : 0;
        const std::uint64_t queued = written_ - read_;
        if (queued > left) {
            playing_ = true;
            gain_ = 0;
            gain_target_ = 1;
            silent = frames - std::min(frames, queued - left);
        }
    }
    std::fill(out, out + silent * channels, std::int16_t{0});
    std::uint64_t played = 0;
    if (playing_) {
        const std::uint64_t first = read_;
        played = std::min(frames - silent, written_ - read_);
        std::int16_t* to = out + silent * channels;
        for (std::uint64_t f = 0; f < played; ++f) {
            gain_ = gain_target_ > gain_ ? std::min(gain_target_, gain_ + step) : std::max(gain_target_, gain_ - step);
            const std::int16_t* in = &ring_[(read_ % room) * channels];
            for (std::uint64_t c = 0; c < channels; ++c)
                to[f * channels + c] = static_cast<std::int16_t>(static_cast<double>(in[c]) * gain_);
            ++read_;
        }
        const auto music_at = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(static_cast<double>(silent) / rate_));
        if (takes_.size() < takes_.capacity()) takes_.push_back({first, played, music_at});
        last_take_at_ = now;
        ++takes_played_;
        if (silent + played < frames) {
            // Ran dry: silence, then the queue is filled again before it plays.
            if (gain_target_ > 0 && !ending_) ++underruns_;
            playing_ = false;
            gain_ = 0;
        }
        if (muting_ && gain_ == 0) {
            read_ = std::max(read_, forget_upto_);  // what was queued before the mute is not heard
            muting_ = false;
            playing_ = false;
        }
    }
    played += silent;
    std::fill(out + played * channels, out + frames * channels, std::int16_t{0});
    if (!playing_ || gain_ == 0) ++silent_takes_;
    else silent_takes_ = 0;
    if (played > silent) last_sound_at_ = now;
}

void AudioOutput::server_reported(double latency_s, std::chrono::steady_clock::time_point at) {
    const std::lock_guard hold(lock_);
    if (!filled_) return;
    // The frame after the last take is heard `latency_s` after `at`; the
    // take's first frame that take's length earlier.
    const double delay_s = std::chrono::duration<double>(at - last_fill_at_).count() + latency_s - last_fill_s_;
    if (delay_s < 0 || delay_s > queue_room_s) return;  // a report from before the stream settled
    constexpr std::size_t kept = 5;  // half a second of reports: a stray one is outvoted, a new depth soon taken
    if (delays_.size() < kept) delays_.push_back(delay_s);
    else delays_[next_delay_++ % kept] = delay_s;
    std::vector<double> sorted = delays_;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    device_delay_s_ = sorted[sorted.size() / 2];
}

void AudioOutput::take_takes() {
    std::vector<Take> takes;
    {
        const std::lock_guard hold(lock_);
        takes.swap(takes_);
        takes_.reserve(256);
        if (device_delay_s_) clock_->set_delay(*device_delay_s_);
    }
    for (const Take& t : takes) clock_->taken(t.index, t.frames, t.at);
}

void AudioOutput::push(std::span<const std::int16_t> interleaved) {
    const std::lock_guard hold(lock_);
    const std::uint64_t channels = static_cast<std::uint64_t>(channels_);
    const std::uint64_t room = ring_.size() / channels;
    const std::uint64_t frames = interleaved.size() / channels;
    const std::uint64_t fits = std::min(frames, room - (written_ - read_));
    for (std::uint64_t f = 0; f < fits; ++f) {
        std::copy_n(&interleaved[f * channels], channels, &ring_[(written_ % room) * channels]);
        ++written_;
    }
    dropped_ += (frames - fits) * channels;
    // Before it plays, it keeps no more than it starts with and what comes
    // until the device's next take, the newest: more is what a device that
    // has not asked in time (a server waking its sink) would play late.
    const std::uint64_t keep = start_frames_ + static_cast<std::uint64_t>((buffer_s_ + cut_beyond_s) * rate_);
    if (!playing_ && !muting_ && start_frames_ > 0 && written_ - read_ > keep) {
        cut_ += (written_ - read_ - keep) * channels;
        read_ = written_ - keep;
    }
}

void AudioOutput::going_silent(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", program_name_.c_str(), why.c_str());
    if (say_silent_) say_silent_(why);
}

void AudioOutput::samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved,
                          std::uint64_t time_us) {
    if (failed_ || format.rate <= 0 || format.channels <= 0) return;
    if (!format_ || !(*format_ == format)) {
        stop();
        format_ = format;
        std::string error;
        if (!open(format, error)) {
            failed_ = true;
            if (error.empty()) error = sdl().SDL_GetError();
            going_silent("no audio device (" + error + "); running silent");
            return;
        }
    }
    if (sdl().SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) {
        failed_ = true;
        going_silent("the audio device went away; running silent");
        sdl().SDL_CloseAudioDevice(device_);
        device_ = 0;
        return;
    }
    if (muted_) return;
    take_takes();
    const auto now = std::chrono::steady_clock::now();
    const double block_s = static_cast<double>(interleaved.size()) / format.channels / format.rate;
    double burst_s = 0;
    {
        const std::lock_guard hold(lock_);
        burst_s = bursts_->covered_s();
    }
    if (block_s > block_s_ || burst_s > burst_s_seen_) {
        block_s_ = std::max(block_s_, block_s);
        burst_s_seen_ = std::max(burst_s_seen_, burst_s);
        control_->set_target(RateControl::target_for(std::max(buffer_s_, burst_s_seen_), block_s_));
    }

    const double ratio = control_->ratio();
    resampled_.clear();
    try {
        resampler_->process(interleaved, ratio, resampled_);
    } catch (const std::runtime_error& e) {
        failed_ = true;
        going_silent(std::string(e.what()) + "; running silent");
        stop();
        return;
    }
    std::uint64_t queued = 0;
    {
        const std::lock_guard hold(lock_);
        clock_->queued(written_, time_us, ratio);
    }
    {
        const std::lock_guard hold(lock_);
        // It starts (and starts again after running dry) at the take that
        // leaves the queue at its target (the take itself is not played yet).
        start_frames_ = static_cast<std::uint64_t>(control_->target_s() * rate_);
    }
    push(resampled_);
    std::chrono::steady_clock::time_point last_take;
    bool started = false;
    {
        const std::lock_guard hold(lock_);
        queued = written_ - read_;
        last_take = last_take_at_;
        started = takes_played_ > 0;
    }
    // The depth: what is queued and what of the last take the device has
    // not played yet. Read so, it does not drop by a take at each take.
    const double unplayed_s =
        started ? std::max(0.0, buffer_s_ - std::chrono::duration<double>(now - last_take).count()) : 0;
    const double depth_s = static_cast<double>(queued) / rate_ + unplayed_s;
    if (!started) return;
    latencies_ms_.push_back((depth_s + clock_->delay_s()) * 1000);
    const double elapsed_s = last_update_ ? std::chrono::duration<double>(now - *last_update_).count() : 0;
    last_update_ = now;
    control_->update(depth_s, elapsed_s);
    lowest_ratio_ = std::min(lowest_ratio_, control_->ratio());
    highest_ratio_ = std::max(highest_ratio_, control_->ratio());

    // Deeper than the target all through a window: the excess is cut.
    const double excess_s = depth_s - control_->target_s();
    if (!window_start_) {
        window_start_ = now;
        window_low_s_ = excess_s;
    }
    window_low_s_ = std::min(window_low_s_, excess_s);
    if (std::chrono::duration<double>(now - *window_start_).count() >= cut_window_s) {
        if (window_low_s_ > cut_beyond_s) cut(window_low_s_);
        window_start_ = now;
        window_low_s_ = excess_s;
    }
}

void AudioOutput::cut(double s) {
    std::vector<Take> takes;
    std::uint64_t frames = 0;
    {
        const std::lock_guard hold(lock_);
        if (!playing_ || muting_) return;
        const std::uint64_t channels = static_cast<std::uint64_t>(channels_);
        const std::uint64_t room = ring_.size() / channels;
        const std::uint64_t fade = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(fade_s * rate_));
        const std::uint64_t queued = written_ - read_;
        frames = static_cast<std::uint64_t>(s * rate_);
        if (queued < fade + 1) return;
        frames = std::min(frames, queued - fade);
        if (frames == 0) return;
        // The head's first `fade` frames cross into the ones that follow the cut.
        for (std::uint64_t f = 0; f < fade; ++f) {
            const double g = (static_cast<double>(f) + 0.5) / static_cast<double>(fade);
            const std::int16_t* from = &ring_[((read_ + f) % room) * channels];
            std::int16_t* to = &ring_[((read_ + frames + f) % room) * channels];
            for (std::uint64_t c = 0; c < channels; ++c)
                to[c] = static_cast<std::int16_t>(std::lround(from[c] * (1 - g) + to[c] * g));
        }
        read_ += frames;
        // The takes before the cut go to the clock before it moves on.
        takes.swap(takes_);
        takes_.reserve(256);
    }
    for (const Take& t : takes) clock_->taken(t.index, t.frames, t.at);
    clock_->cut(frames);
    control_->cut(static_cast<double>(frames) / rate_);
    cut_ += frames * static_cast<std::uint64_t>(channels_);
}

void AudioOutput::wait_heard() {
    std::chrono::steady_clock::time_point heard;
    {
        const std::lock_guard hold(lock_);
        heard = last_sound_at_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     std::chrono::duration<double>(clock_->delay_s() + last_fill_s_));
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    std::this_thread::sleep_until(std::min(heard, give_up));
}

std::optional<WallClock::time_point> AudioOutput::heard_at(std::uint64_t time_us) {
    if (!device_ || muted_) return std::nullopt;
    {
        const std::lock_guard hold(lock_);
        if (!playing_) return std::nullopt;
    }
    take_takes();
    return clock_->heard_at(time_us);
}

void AudioOutput::picture_shown(std::uint64_t time_us, WallClock::time_point at) {
    if (!device_ || muted_) return;
    clock_->picture_shown(time_us, at);
}

void AudioOutput::fade_and_close() {
    if (!device_) return;
    bool sounding = false;
    {
        const std::lock_guard hold(lock_);
        fade_out();
        silent_takes_ = 0;
        sounding = playing_ && gain_ > 0;
    }
    // Two silent takes: the fade has left the device's buffer too.
    if (sounding) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(3 * buffer_s_ + 0.05);
        for (;;) {
            {
                const std::lock_guard hold(lock_);
                if (silent_takes_ >= 2) break;
            }
            if (std::chrono::steady_clock::now() > give_up) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    sdl().SDL_CloseAudioDevice(device_);
    device_ = 0;
}

void AudioOutput::fade_out() {
    gain_target_ = 0;
    muting_ = true;
    forget_upto_ = written_;
}

void AudioOutput::mute() {
    if (muted_) return;
    muted_ = true;
    if (!device_) return;
    const std::lock_guard hold(lock_);
    fade_out();
    clock_->reset();
    last_update_.reset();
}

void AudioOutput::resume() { muted_ = false; }

void AudioOutput::ending() {
    if (!device_) return;
    const std::lock_guard hold(lock_);
    if (ending_) return;  // faded once
    ending_ = true;
    // The last few milliseconds queued fade out: the sound ends on silence.
    const std::uint64_t channels = static_cast<std::uint64_t>(channels_);
    const std::uint64_t room = ring_.size() / channels;
    const std::uint64_t n = std::min<std::uint64_t>(written_ - read_, static_cast<std::uint64_t>(fade_s * rate_));
    for (std::uint64_t f = 0; f < n; ++f) {
        std::int16_t* frame = &ring_[((written_ - 1 - f) % room) * channels];
        for (std::uint64_t c = 0; c < channels; ++c)
            frame[c] = static_cast<std::int16_t>(frame[c] * static_cast<double>(f) / static_cast<double>(n));
    }
}

void AudioOutput::stop() {
    if (device_ && !muted_) {
        // What is queued plays out first, its end faded: nothing is lost.
        ending();
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::duration<double>(queue_room_s + buffer_s_);
        for (;;) {
            {
                const std::lock_guard hold(lock_);
                if (!playing_ || written_ == read_) break;
            }
            if (std::chrono::steady_clock::now() > give_up) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Closing drops what the device and its server still hold.
        wait_heard();
    }
    if (device_) take_takes();
    fade_and_close();
    format_.reset();
}

SoundFigures AudioOutput::figures() {
    SoundFigures f;
    f.latencies_ms = latencies_ms_;
    if (clock_) f.offsets_ms = clock_->offsets_ms();
    f.lowest_ratio = lowest_ratio_;
    f.highest_ratio = highest_ratio_;
    f.dropped = dropped_;
    f.cut = cut_;
    const std::lock_guard hold(lock_);
    f.underruns = underruns_;
    return f;
}

}  // namespace host
