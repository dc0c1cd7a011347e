// The rate control against a simulated device: the machine makes its sound
// a block at a time (a frame's, 70 times a second, or the card's own blocks
// at a low rate), by the wall clock; the device takes a buffer at a time by
// its own clock, which runs off the wall clock.
#include "host/sdl/rate_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace host {
namespace {

constexpr double frame_interval_s = 1 / 70.086;

// The device's rate and buffer, and how much sound comes at once.
struct Device {
    double rate = 22050;
    double buffer_frames = 441;  // 20 ms
    double block_s = frame_interval_s;
};

// A stretch of the run during which the device clock runs `speed` times the wall clock.
struct Stretch {
    double seconds;
    double speed;
};

struct Outcome {
    std::uint64_t underruns = 0;
    double least_before_take = 1e9;  // frames queued when the device took a buffer
    double most_queued = 0;
    double lowest_ratio = 1, highest_ratio = 1;
    double largest_step_per_s = 0;  // the fastest the ratio moved between blocks
    double last_depth_error_s = 0;
    double last_ratio = 1;
};

// `jitter_s`: the most a frame's sound comes late (a busy machine).
Outcome simulate(const std::vector<Stretch>& stretches, double jitter_s, const Device& d = {}) {
    const double rate = d.rate, buffer_frames = d.buffer_frames;
    RateControl control(RateControl::target_for(buffer_frames / rate, d.block_s));
    std::mt19937 random(7);
    std::uniform_real_distribution<double> late(0, jitter_s);
    Outcome out;
    double queued = 0, ratio = 1, last_update = 0;
    double next_block = 0, next_take = 0;
    bool playing = false;
    std::uint64_t block = 0;
    double last_take = 0, speed = 1;
    double stretch_end = 0;
    for (const Stretch& s : stretches) {
        stretch_end += s.seconds;
        speed = s.speed;
        while (std::min(next_block, next_take) < stretch_end) {
            if (next_block <= next_take || !playing) {
                const double now = next_block;
                queued += rate * d.block_s * ratio;
                out.most_queued = std::max(out.most_queued, queued);
                // As the device reads it: the queue and what it has not played of its last take.
                if (playing) {
                    const double unplayed = std::max(0.0, buffer_frames - (now - last_take) * rate * speed);
                    const double before = ratio;
                    ratio = control.update((queued + unplayed) / rate, now - last_update);
                    if (now > last_update)
                        out.largest_step_per_s =
                            std::max(out.largest_step_per_s, std::abs(ratio - before) / (now - last_update));
                    last_update = now;
                    out.lowest_ratio = std::min(out.lowest_ratio, ratio);
                    out.highest_ratio = std::max(out.highest_ratio, ratio);
                }
                ++block;
                next_block = static_cast<double>(block) * d.block_s + late(random);
                if (!playing && queued >= rate * control.target_s()) {
                    playing = true;
                    next_take = now;
                }
            } else {
                out.least_before_take = std::min(out.least_before_take, queued);
                if (queued < buffer_frames) {
                    ++out.underruns;
                    queued = 0;
                } else {
                    queued -= buffer_frames;
                }
                last_take = next_take;
                next_take += buffer_frames / rate / s.speed;
            }
        }
    }
    out.last_depth_error_s = control.smoothed_depth_s() - control.target_s();
    out.last_ratio = ratio;
    return out;
}

TEST(RateControl, HoldsTheQueueOnADeviceClockThatDriftsEitherWay) {
    struct Case {
        const char* what;
        std::vector<Stretch> stretches;
        double jitter_s;
        Device device;
    };
    const Case cases[] = {
        {"0.5% slow, then 0.5% fast, ten minutes", {{300, 0.995}, {300, 1.005}}, 0, {}},
        {"0.5% fast, then 0.5% slow, on a busy machine", {{300, 1.005}, {300, 0.995}}, 0.008, {}},
        {"on time, on a busy machine", {{600, 1.0}}, 0.008, {}},
        // The card at 11025 Hz gives 512 samples at a time, 46 ms; the device takes 40 ms.
        {"11025 Hz in 46 ms blocks, 0.5% slow, busy", {{300, 0.995}}, 0.008, {11025, 441, 512 / 11025.0}},
        {"22050 Hz in 23 ms blocks, 0.5% fast, busy", {{300, 1.005}}, 0.008, {22050, 441, 512 / 22050.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double rate = c.device.rate, buffer_frames = c.device.buffer_frames;
        const double target_frames = rate * RateControl::target_for(buffer_frames / rate, c.device.block_s);
        const Outcome out = simulate(c.stretches, c.jitter_s, c.device);
        EXPECT_EQ(out.underruns, 0u);
        // The device always found a whole buffer and some to spare.
        EXPECT_GE(out.least_before_take, buffer_frames + 0.002 * rate);
        // The queue stays within 25 ms of its target: the latency is bounded.
        EXPECT_LE(out.most_queued, target_frames + buffer_frames / 2 + 0.025 * rate);
        EXPECT_GE(out.lowest_ratio, 1 - RateControl::max_deviation);
        EXPECT_LE(out.highest_ratio, 1 + RateControl::max_deviation);
        EXPECT_LE(out.largest_step_per_s, RateControl::max_slew_per_s + 1e-12);
        // Held near its target; a block longer than a frame's swings the depth by its length.
        EXPECT_LT(std::abs(out.last_depth_error_s), 0.03 + (c.device.block_s - frame_interval_s));
    }
}

TEST(RateControl, FollowsTheDriftWithinItsLimits) {
    // A device 0.3% slow for long is matched by a ratio 0.3% low, not by the limit.
    const Outcome out = simulate({{120, 0.997}}, 0);
    EXPECT_NEAR(out.last_ratio, 0.997, 0.0005);
    EXPECT_LT(std::abs(out.last_depth_error_s), 0.002);
}

}  // namespace
}  // namespace host
