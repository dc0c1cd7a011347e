/*
 * Pairs each block's machine time with the moment the page says it is heard, and keeps these pairs
 * as anchors. Picture times are then converted to wall-clock times from the nearest anchor at or
 * before them. Without a usable anchor there is no answer, so samples() has to come first, and
 * again after a mute.
 */
#include "host/web/page/web_audio.h"

#include <emscripten.h>

#include <chrono>

namespace host::web {

namespace {

// clang-format off
EM_JS(double, page_samples, (const std::int16_t* pcm, int count, int rate, int channels), {
    return webHost.samples(HEAP16.subarray(pcm >> 1, (pcm >> 1) + count), rate, channels);
});
// clang-format on

// clang-format off
EM_JS(void, page_audio_mute, (), { webHost.audioMute(); });
EM_JS(int, page_audio_underruns, (), { return webHost.audioUnderruns; });
EM_JS(double, page_audio_cut, (), { return webHost.audioCut; });
// clang-format on

// A block's sound stands for the moments up to this far past its start.
constexpr std::uint64_t anchor_reach_us = 100'000;

// Counts from the same zero as PageClock::now, so the two compare directly.
WallClock::time_point from_ms(double ms) {
    return WallClock::time_point(
        std::chrono::duration_cast<WallClock::duration>(std::chrono::duration<double, std::milli>(ms)));
}

}  // namespace

void WebAudioOutput::samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved,
                             std::uint64_t time_us) {
    if (interleaved.empty()) return;
    const double heard_ms =
        page_samples(interleaved.data(), static_cast<int>(interleaved.size()), format.rate, format.channels);
    if (heard_ms < 0) {
        anchors_.clear();  // not playing: the pictures follow the machine
        return;
    }
    // Machine time went back: dropping the old anchors keeps the deque in time order, which
    // heard_at's search relies on.
    if (!anchors_.empty() && time_us < anchors_.back().time_us) anchors_.clear();
    anchors_.push_back({time_us, heard_ms});
    while (anchors_.size() > 64) anchors_.pop_front();
    latencies_ms_.push_back(heard_ms - emscripten_get_now());
}

void WebAudioOutput::mute() {
    anchors_.clear();  // the pictures follow the machine
    page_audio_mute();
}

std::optional<WallClock::time_point> WebAudioOutput::heard_at(std::uint64_t time_us) {
    if (anchors_.empty() || time_us < anchors_.front().time_us) return std::nullopt;
    // The newest anchor not after the time wins; the check on the front guarantees that this
    // search ends.
    auto a = anchors_.rbegin();
    while (a->time_us > time_us) ++a;
    if (time_us - a->time_us > anchor_reach_us) return std::nullopt;
    // With an anchor at 1,000,000 us heard at 5000 ms, time 1,020,000 us gives 5020 ms.
    return from_ms(a->heard_ms + static_cast<double>(time_us - a->time_us) / 1000);
}

void WebAudioOutput::picture_shown(std::uint64_t time_us, WallClock::time_point at) {
    // Positive when the sound comes after its picture; pictures without an anchor leave no figure.
    if (const auto heard = heard_at(time_us))
        offsets_ms_.push_back(std::chrono::duration<double, std::milli>(*heard - at).count());
}

SoundFigures WebAudioOutput::figures() const {
    SoundFigures f;
    f.latencies_ms = latencies_ms_;
    f.offsets_ms = offsets_ms_;
    f.cut = static_cast<std::uint64_t>(page_audio_cut());  // nothing is dropped: the page cuts a late queue
    f.underruns = static_cast<std::uint64_t>(page_audio_underruns());
    return f;
}

}  // namespace host::web
