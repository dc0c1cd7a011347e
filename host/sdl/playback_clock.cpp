#include "host/sdl/playback_clock.h"

#include <cmath>

namespace host {

namespace {

using seconds = std::chrono::duration<double>;

// How much of each take's error the smoothed clock takes in; a take further
// off than `lost_after` (a stall, a device that restarted) resets it.
constexpr double clock_gain = 0.1;
constexpr double lost_after_s = 0.05;
// The anchors kept, in virtual time behind the newest.
constexpr std::uint64_t anchors_kept_us = 2'000'000;

}  // namespace

void PlaybackClock::queued(std::uint64_t index, std::uint64_t time_us, double ratio) {
    if (!anchors_.empty() && time_us < anchors_.back().time_us) anchors_.clear();  // the music started again
    anchors_.push_back({index, time_us, ratio});
    while (anchors_.size() > 2 && anchors_.front().time_us + anchors_kept_us < time_us) anchors_.pop_front();
}

void PlaybackClock::taken(std::uint64_t index, std::uint64_t frames, time_point at) {
    const double first = static_cast<double>(index);
    if (!clock_at_) {
        clock_at_ = at;
        clock_index_ = first;
    } else {
        const time_point predicted =
            *clock_at_ + std::chrono::duration_cast<time_point::duration>(seconds((first - clock_index_) / rate_));
        const double error_s = seconds(at - predicted).count();
        clock_at_ = std::abs(error_s) > lost_after_s
                        ? at
                        : predicted + std::chrono::duration_cast<time_point::duration>(seconds(error_s * clock_gain));
        clock_index_ = first;
    }
    const Take take{index, frames, at};
    const double end = first + static_cast<double>(frames);
    while (!pending_.empty() && pending_.front().index < end) {
        if (pending_.front().index >= first) count_offset(pending_.front(), take);
        pending_.pop_front();
    }
    takes_.push_back(take);
    while (takes_.size() > 1 && takes_.front().at + std::chrono::seconds(1) < at) takes_.pop_front();
}

void PlaybackClock::count_offset(const Pending& picture, const Take& take) {
    const double heard_s = delay_s_ + (picture.index - static_cast<double>(take.index)) / rate_;
    offsets_ms_.push_back((seconds(take.at - picture.shown).count() + heard_s) * 1000);
}

void PlaybackClock::reset() {
    anchors_.clear();
    pending_.clear();
    takes_.clear();
    clock_at_.reset();
}

std::optional<double> PlaybackClock::index_of(std::uint64_t time_us) const {
    if (anchors_.empty() || time_us < anchors_.front().time_us) return std::nullopt;
    auto a = anchors_.rbegin();
    while (a->time_us > time_us) ++a;
    return static_cast<double>(a->index) + static_cast<double>(time_us - a->time_us) * 1e-6 * rate_ * a->ratio;
}

std::optional<PlaybackClock::time_point> PlaybackClock::heard_at(std::uint64_t time_us) const {
    const auto index = index_of(time_us);
    if (!index || !clock_at_) return std::nullopt;
    return *clock_at_ +
           std::chrono::duration_cast<time_point::duration>(seconds(delay_s_ + (*index - clock_index_) / rate_));
}

void PlaybackClock::picture_shown(std::uint64_t time_us, time_point at) {
    const auto index = index_of(time_us);
    if (!index || !clock_at_) return;
    const Pending picture{*index, at};
    // Its sound was taken already (it plays a buffer after the take), or is still queued.
    for (auto t = takes_.rbegin(); t != takes_.rend(); ++t) {
        if (*index >= static_cast<double>(t->index + t->frames)) break;
        if (*index >= static_cast<double>(t->index)) return count_offset(picture, *t);
    }
    if (!takes_.empty() && *index < static_cast<double>(takes_.back().index))
        return;                                                       // not heard: flushed, or before the clock
    if (!pending_.empty() && *index < pending_.back().index) return;  // out of order: not a figure
    pending_.push_back(picture);
}

}  // namespace host
