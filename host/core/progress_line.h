// One updating line on a terminal during a long headless run with outputs:
//   frame 1234 of 7000, 6917 frames/s, 98.7x real time, 0:05 left
// redrawn a few times a second and cleared at the end. Nothing at all when
// the stream is not a terminal, so logs and pipes stay clean.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "host/outputs/frame_output.h"

namespace host {

// The line's text: `done` frames of `total` in `wall_seconds` of real time,
// reaching `virtual_seconds` of the machine's time.
std::string progress_text(std::uint64_t done, std::uint64_t total, double wall_seconds, double virtual_seconds);

class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds redraw_every{250};

    // Shows progress on `fd` only when it is a terminal.
    ProgressLine(int fd, std::uint64_t total_frames);
    ~ProgressLine() { clear(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    bool shown() const { return terminal_; }
    // Frame `number` (0 = first) was shown at virtual time `time_us`.
    void frame(std::uint64_t number, std::uint64_t time_us) { frame(number, time_us, Clock::now()); }
    void frame(std::uint64_t number, std::uint64_t time_us, Clock::time_point now);
    // Erases the line, if one is drawn.
    void clear();

private:
    void put(const std::string& bytes);

    int fd_;
    bool terminal_;
    bool drawn_ = false;
    std::uint64_t total_;
    Clock::time_point start_{}, next_draw_{};
    std::uint64_t first_time_us_ = 0;
    bool started_ = false;
};

// The progress line of a long run, moved on at every frame.
class ProgressOutput final : public FrameOutput {
public:
    explicit ProgressOutput(ProgressLine& line) : line_(line) {}
    void frame(const ShownFrame& f) override { line_.frame(f.info.number, f.info.time_us); }
    void finish() override { line_.clear(); }

private:
    ProgressLine& line_;
};

}  // namespace host
