/*
 * Checks the wording of the progress text, then the exact bytes ProgressLine writes to a
 * pseudo-terminal and to a pipe. Both get the same ten frames with made-up wall times, so the
 * result does not depend on the speed of the test.
 */
#include "host/core/progress_line.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <string>

namespace {

using Clock = host::ProgressLine::Clock;

TEST(ProgressLine, TextGivesDoneTotalRateSpeedAndTimeLeft) {
    struct Case {
        std::uint64_t done, total;
        double wall, virt;
        const char* text;
    };
    // In the second case 6300 frames remain at 700 a second, so 9 s are left. With no wall time
    // yet there is no rate to give, and past the total the time left stays at 0:00.
    const Case cases[] = {
        {0, 100, 0.0, 0.0, "frame 0 of 100"},
        {700, 7000, 1.0, 10.0, "frame 700 of 7000, 700 frames/s, 10.0x real time, 0:09 left"},
        {1000, 42000, 2.0, 14.27, "frame 1000 of 42000, 500 frames/s, 7.1x real time, 1:22 left"},
        {50, 40, 1.0, 0.7, "frame 50 of 40, 50 frames/s, 0.7x real time, 0:00 left"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::progress_text(c.done, c.total, c.wall, c.virt), c.text);
}

// Reads until end of file or an error. A descriptor that blocks with its writer open would hang
// here, hence O_NONBLOCK on the terminal and the closed write end of the pipe.
std::string drain(int fd) {
    std::string got;
    char buf[512];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    return got;
}

// Frames 0..9 a tenth of a second apart on the wall clock, 1/70 s apart in virtual time.
void run_frames(host::ProgressLine& line) {
    const Clock::time_point t0 = Clock::now();
    for (std::uint64_t i = 0; i < 10; ++i) line.frame(i, 13'000 + i * 14'268, t0 + std::chrono::milliseconds(100 * i));
    line.clear();
}

TEST(ProgressLine, RedrawsOneLineOnATerminalAndErasesItAtTheEnd) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);  // the bytes as written, no newline translation
    ::tcsetattr(slave, TCSANOW, &raw);
    {
        host::ProgressLine line(slave, 10);
        EXPECT_TRUE(line.shown());
        run_frames(line);
    }
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    // Rate and speed count from the first frame: at frame 3, 4 frames in 0.3 s give 13, and 42.8
    // ms of virtual time in 300 ms give 0.1x.
    const std::string got = drain(master);
    // Drawn at frames 3, 6 and 9 (every 250 ms after the first frame), then erased.
    EXPECT_EQ(got,
              "\r\033[Kframe 4 of 10, 13 frames/s, 0.1x real time, 0:00 left"
              "\r\033[Kframe 7 of 10, 12 frames/s, 0.1x real time, 0:00 left"
              "\r\033[Kframe 10 of 10, 11 frames/s, 0.1x real time, 0:00 left"
              "\r\033[K");
    ::close(slave);
    ::close(master);
}

TEST(ProgressLine, WritesNothingWhenNotATerminal) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    {
        host::ProgressLine line(pipe_fds[1], 10);
        EXPECT_FALSE(line.shown());
        run_frames(line);
    }
    ::close(pipe_fds[1]);
    EXPECT_EQ(drain(pipe_fds[0]), "");
    ::close(pipe_fds[0]);
}

}  // namespace
