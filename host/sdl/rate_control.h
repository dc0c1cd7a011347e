// Dynamic rate control: the audio device plays at its own clock, which runs
// a little slower or faster than the wall clock that paces the machine. The
// music is resampled for the device with a ratio (device frames per music
// frame) that this controller keeps adjusting, within +-max_deviation, to
// hold the device queue near its target depth: nothing is dropped and the
// queue never runs dry. The depth is smoothed first (the device takes whole
// buffers, so the raw depth is a sawtooth), then a proportional-integral law
// sets the ratio, whose change is limited per second so that the pitch
// change stays inaudible. Pure arithmetic: the tests drive it with a
// simulated device clock.
#pragma once

namespace host {

class RateControl {
public:
    static constexpr double max_deviation = 0.005;  // +-0.5%
    // The most the ratio moves in a second.
    static constexpr double max_slew_per_s = 0.005;
    // The depth's smoothing, in seconds.
    static constexpr double smoothing_s = 0.3;
    // The loop's gains (per second of depth error, per second squared):
    // critically damped with a period of about 20 s.
    static constexpr double proportional_gain = 0.6;
    static constexpr double integral_gain = 0.09;

    // The depth to hold (what is queued and what the device has not played
    // of its last take, read just after a block of the music came) for a
    // device that takes `buffer_s` at a time and music that comes in blocks
    // of `block_s`: just before the next block the queue must still hold a
    // take when the device comes for it, with a margin for the device's and
    // the machine's jitter. In time, not in blocks: a block of the card's
    // at 11025 Hz is four times as long as one at 44100.
    static double target_for(double buffer_s, double block_s) { return buffer_s + block_s + margin_s; }
    static constexpr double margin_s = 0.02;

    // `target_s`: the depth to hold, in seconds of sound.
    explicit RateControl(double target_s) : target_s_(target_s), smoothed_s_(target_s) {}

    // The queue held `depth_s` seconds of sound, `elapsed_s` after the last
    // update; returns the ratio for the next block.
    double update(double depth_s, double elapsed_s);
    double ratio() const { return 1 + deviation_; }
    double smoothed_depth_s() const { return smoothed_s_; }
    double target_s() const { return target_s_; }
    // A deeper target (the music's blocks turned out longer).
    void set_target(double target_s) { target_s_ = target_s; }
    // `s` seconds were cut from the head of the queue: the depth is that much less now.
    void cut(double s) { smoothed_s_ -= s; }
    // The range the ratio took since the start.
    double lowest_ratio() const { return 1 + lowest_; }
    double highest_ratio() const { return 1 + highest_; }

private:
    double target_s_;
    double smoothed_s_;
    double integral_ = 0;  // of the depth error, in seconds times seconds
    double deviation_ = 0;
    double lowest_ = 0, highest_ = 0;
};

}  // namespace host
