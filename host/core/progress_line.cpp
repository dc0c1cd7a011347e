/*
 * Draws a progress line over itself on a terminal, and writes nothing when the descriptor is not
 * one. The first frame only starts the clocks; later frames redraw once the interval has passed,
 * with speeds measured from that first frame. clear() wipes a line that is still drawn.
 */
#include "host/core/progress_line.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <unistd.h>

namespace host {

namespace {

// Back to the first column, then erase to the end of the line, so that a shorter text leaves no
// tail of the longer one.
constexpr char erase_line[] = "\r\033[K";

}  // namespace

std::string progress_text(std::uint64_t done, std::uint64_t total, double wall_seconds, double virtual_seconds) {
    char text[128];
    int n = std::snprintf(text, sizeof text, "frame %llu of %llu", static_cast<unsigned long long>(done),
                          static_cast<unsigned long long>(total));
    // Both are divided by, directly or through the rate, so at zero the text stops at the frame
    // count.
    if (wall_seconds > 0 && done > 0) {
        const double per_second = static_cast<double>(done) / wall_seconds;
        // With 300 of 1000 done in 10 s, 700 frames at 30 a second leave 23 s, shown as 0:23. Past
        // the total, 0 is left instead of a wrapped difference.
        const double left = static_cast<double>(total > done ? total - done : 0) / per_second;
        const auto left_s = static_cast<unsigned long long>(std::llround(left));
        n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n),
                           ", %.0f frames/s, %.1fx real time, %llu:%02llu left", per_second,
                           virtual_seconds / wall_seconds, left_s / 60, left_s % 60);
    }
    return std::string(text, static_cast<std::size_t>(n));
}

ProgressLine::ProgressLine(int fd, std::uint64_t total_frames)
    : fd_(fd), terminal_(::isatty(fd) == 1), total_(total_frames) {}

void ProgressLine::frame(std::uint64_t number, std::uint64_t time_us, Clock::time_point now) {
    if (!terminal_) return;
    if (!started_) {
        started_ = true;
        start_ = now;
        next_draw_ = now + redraw_every;
        first_time_us_ = time_us;
        return;
    }
    if (now < next_draw_) return;
    next_draw_ = now + redraw_every;
    const double wall = std::chrono::duration<double>(now - start_).count();
    const double virtual_seconds = static_cast<double>(time_us - first_time_us_) / 1e6;
    put(erase_line + progress_text(number + 1, total_, wall, virtual_seconds));
    drawn_ = true;
}

void ProgressLine::clear() {
    if (!drawn_) return;
    put(erase_line);
    drawn_ = false;
}

void ProgressLine::put(const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {  // a terminal that went away: progress is no output to fail over
            // Later frames then return at once, without another write.
            terminal_ = false;
            return;
        }
        // A write may take only part of the bytes; the loop goes on with the rest.
        at += static_cast<std::size_t>(n);
    }
}

}  // namespace host
