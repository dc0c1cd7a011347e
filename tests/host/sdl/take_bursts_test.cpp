// Which bursts of the device's takes the queue's target covers: those the
// device keeps asking in, not a catch-up after a stall.
#include "host/sdl/take_bursts.h"

#include <gtest/gtest.h>

#include <vector>

namespace host {
namespace {

constexpr double buffer_s = 0.02;

// Takes of one buffer every buffer from 0 to `end_s`; at each time in
// `bursts` (seconds, length) a burst of that much back to back instead.
double covered_after(double end_s, const std::vector<std::pair<double, double>>& bursts) {
    TakeBursts watch(buffer_s);
    double t = 0;
    std::size_t next = 0;
    while (t < end_s) {
        if (next < bursts.size() && t >= bursts[next].first) {
            for (double left = bursts[next].second; left > 1e-9; left -= buffer_s, t += 0.0005) watch.take(t, buffer_s);
            t += bursts[next].second;  // the server plays what it took
            ++next;
        } else {
            watch.take(t, buffer_s);
            t += buffer_s;
        }
    }
    return watch.covered_s();
}

TEST(TakeBursts, CoversWhatTheDeviceKeepsAskingNotACatchUp) {
    const struct {
        const char* what;
        std::vector<std::pair<double, double>> bursts;
        double covered_s;
    } cases[] = {
        {"one take at a time", {}, buffer_s},
        {"a catch-up after a stall, in two parts", {{4, 0.12}, {4.2, 0.38}}, buffer_s},
        {"one late wake-up, then another", {{3, 0.08}, {6, 0.06}}, buffer_s},
        {"pieces of 0.1 s, again and again", {{2, 0.1}, {2.5, 0.1}, {3, 0.1}, {3.5, 0.1}}, 0.1},
        {"the same burst three times", {{2, 0.06}, {3, 0.06}, {4, 0.06}}, 0.06},
        {"bursts while the server fills its buffer", {{0.1, 0.2}, {0.4, 0.2}, {0.7, 0.2}}, buffer_s},
        {"a catch-up of half a second or more, three times", {{2, 0.5}, {4, 0.6}, {6, 0.5}}, buffer_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(covered_after(8, c.bursts), c.covered_s, 1e-9);
    }
}

}  // namespace
}  // namespace host
