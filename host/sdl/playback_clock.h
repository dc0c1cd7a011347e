// Where the audio device is in the music. As the music is queued, anchors
// say which device frame holds which moment of virtual time; as the device
// takes frames, its own clock is read. From the two: when the sound of a
// moment is heard (a frame taken at w plays after the device's buffer, at
// w + buffer + its place in the take), and how far each picture shown was
// from its sound.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace host {

class PlaybackClock {
public:
    using time_point = std::chrono::steady_clock::time_point;

    // `rate`: device frames a second; `buffer_s`: what the device takes at a time.
    PlaybackClock(double rate, double buffer_s) : rate_(rate), delay_s_(buffer_s) {}

    // The device frames from `index` on hold the music from virtual time
    // `time_us` on, resampled by `ratio`.
    void queued(std::uint64_t index, std::uint64_t time_us, double ratio);
    // The device took `frames` frames from `index` on, at `at`.
    void taken(std::uint64_t index, std::uint64_t frames, time_point at);
    // What was queued is not heard (a flush); the device clock is read anew.
    void reset();
    // From a take to the moment its first frame is heard.
    void set_delay(double s) { delay_s_ = s; }
    double delay_s() const { return delay_s_; }
    // `frames` at the head of the queue were cut: the frame that the device
    // takes next is that many further on.
    void cut(std::uint64_t frames) { clock_index_ += static_cast<double>(frames); }

    // When the sound of virtual time `time_us` is heard, on the device's
    // clock smoothed over its takes; none before a take.
    std::optional<time_point> heard_at(std::uint64_t time_us) const;
    // The picture of virtual time `time_us` was shown at `at`: its offset
    // from its sound is counted once the device has taken that sound.
    void picture_shown(std::uint64_t time_us, time_point at);
    // Sound after picture, in milliseconds, one for each picture.
    const std::vector<double>& offsets_ms() const { return offsets_ms_; }

private:
    struct Anchor {
        std::uint64_t index;
        std::uint64_t time_us;
        double ratio;
    };
    struct Pending {
        double index;
        time_point shown;
    };
    struct Take {
        std::uint64_t index, frames;
        time_point at;
    };
    std::optional<double> index_of(std::uint64_t time_us) const;
    // Counts the offset of a picture whose sound is in `take`.
    void count_offset(const Pending& picture, const Take& take);

    double rate_, delay_s_;
    std::deque<Anchor> anchors_;
    std::deque<Pending> pending_;
    std::deque<Take> takes_;  // the last second's
    // The smoothed device clock: frame `clock_index_` is taken at `clock_at_`.
    std::optional<time_point> clock_at_;
    double clock_index_ = 0;
    std::vector<double> offsets_ms_;
};

}  // namespace host
