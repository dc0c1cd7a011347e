// Holds virtual time to the wall clock in a window: at each frame the host
// sleeps while the machine is ahead of real time. When it has fallen far
// behind (a blocking key read, a slow machine, a suspended process), it takes
// the present as the new reference instead of racing to catch up.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace host {

class Pacer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds resync_after{100};

    // How long to wait before showing the frame of virtual time `time_us`
    // when the wall clock reads `now` (zero when late); resynchronises.
    Clock::duration delay(std::uint64_t time_us, Clock::time_point now);
    // Sleeps that long.
    void wait_for(std::uint64_t time_us);

private:
    std::optional<Clock::time_point> wall_reference_;
    std::uint64_t virtual_reference_us_ = 0;
};

}  // namespace host
