// The parts a run is made of, each on its own: the fan-out of frames to the
// outputs, the frame loop's presents against a fake wall clock (schedule,
// unchanged pictures, vsync, the run limit, the figures of --stats), and
// where the console goes for each kind of standard input, and libraries'
// chatter kept off stderr.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <optional>
#include <vector>

#include "host/posix/console_choice.h"
#include "host/outputs/frame_output.h"
#include "host/posix/quiet_stderr.h"
#include "host/core/frame_sink.h"
#include "host/core/sound_timing.h"
#include "pc/clock.h"
#include "pc/exit.h"
#include "pc/vga.h"

namespace {

using namespace std::chrono;

// A wall clock that only moves when slept on, or when told.
struct FakeClock final : host::WallClock {
    time_point t = time_point{} + hours(1);
    time_point now() const override { return t; }
    void sleep_until(time_point until) override {
        if (until > t) t = until;
    }
};

struct CountingOutput final : host::FrameOutput {
    explicit CountingOutput(std::vector<std::uint64_t>& log, bool wants_pixels)
        : log_(log), wants_pixels_(wants_pixels) {}
    void frame(const host::ShownFrame& f) override {
        log_.push_back(f.info.number);
        if (wants_pixels_) {
            const pc::Picture& p = f.picture();
            widths.push_back(p.width);
        }
    }
    std::vector<std::uint64_t>& log_;
    bool wants_pixels_;
    std::vector<int> widths;
};

class PartsTest : public ::testing::Test {
protected:
    pc::Clock clock;
    pc::Vga vga{clock};
    host::RenderedPicture last;
};

TEST_F(PartsTest, FanOutHandsEachFrameToEveryOutputInOrderAndRendersOnDemand) {
    std::vector<std::uint64_t> log;
    auto first = std::make_unique<CountingOutput>(log, false);
    auto second = std::make_unique<CountingOutput>(log, true);
    auto third = std::make_unique<CountingOutput>(log, true);
    CountingOutput *a = first.get(), *b = second.get(), *c = third.get();
    host::FrameOutputs outputs;
    outputs.add(std::move(first));
    outputs.add(std::move(second));
    outputs.add(std::move(third));
    for (std::uint64_t n = 0; n < 3; ++n) {
        const pc::FrameInfo info{n, n * 14268, pc::FrameMode::text, 0};
        const host::ShownFrame frame(info, vga, last);
        outputs.frame(frame);
        EXPECT_EQ(last.version, vga.picture_version());
    }
    EXPECT_EQ(log, (std::vector<std::uint64_t>{0, 0, 0, 1, 1, 1, 2, 2, 2}));
    // The first output never asks; the second and third get the same pixels.
    EXPECT_TRUE(a->widths.empty());
    EXPECT_EQ(b->widths, (std::vector<int>{640, 640, 640}));
    EXPECT_EQ(c->widths, b->widths);

    // No output that asks: nothing is rendered.
    host::FrameOutputs quiet;
    std::vector<std::uint64_t> quiet_log;
    quiet.add(std::make_unique<CountingOutput>(quiet_log, false));
    const pc::FrameInfo info{0, 0, pc::FrameMode::text, 0};
    host::RenderedPicture untouched;
    const host::ShownFrame frame(info, vga, untouched);
    quiet.frame(frame);
    EXPECT_FALSE(untouched.version);
}

// Shows what it is given; a frame whose number is in `same` has the picture of the one before.
struct FakePresenter final : host::Presenter {
    explicit FakePresenter(FakeClock& c) : clock(c) {}
    bool prepare(const host::ShownFrame& f) override {
        prepared = f.info.number;
        return std::find(same.begin(), same.end(), f.info.number) == same.end();
    }
    void show() override {
        shown.emplace_back(prepared, clock.now());
        clock.t += show_takes;
    }
    FakeClock& clock;
    std::vector<std::uint64_t> same;
    std::uint64_t prepared = 0;
    std::vector<std::pair<std::uint64_t, host::WallClock::time_point>> shown;
    host::WallClock::duration show_takes = microseconds(300);
};

// Virtual time of frame i at 70.086 Hz, in microseconds.
std::uint64_t frame_us(std::uint64_t i) { return i * 1'000'000'000ULL / 70'086ULL; }

struct LoopRig {
    FakeClock wall;
    host::Pacer pacer{wall};
    host::PresentStats stats{wall.t};
    FakePresenter presenter{wall};
    host::FrameOutputs outputs;
    pc::Clock clock;
    pc::Vga vga{clock};

    // Shows frames 0..n-1 at 70.086 Hz of virtual time; the machine's work
    // for frame i takes `work(i)` of wall time. Returns the exit code the
    // run limit threw, or -1.
    template <typename Work>
    int run(std::uint64_t n, bool vsync, std::optional<std::uint64_t> limit, Work work,
            host::SoundTiming* sound = nullptr) {
        host::FrameSink loop(outputs, host::Presenting{presenter, pacer, stats, vsync, sound}, host::RunLimit(limit));
        try {
            for (std::uint64_t i = 0; i < n; ++i) {
                wall.t += work(i);
                machine_at.push_back(wall.t);
                loop.frame_shown({i, frame_us(i), pc::FrameMode::graphics, 0}, vga);
            }
        } catch (const pc::HostStop& s) {
            loop.show_held();
            return s.exit_code;
        }
        loop.show_held();
        return -1;
    }
    std::vector<host::WallClock::time_point> machine_at;  // when the machine showed each frame
};

TEST(FrameSink, PresentsOnTheAbsoluteScheduleCatchesUpAndSkipsUnchangedPictures) {
    LoopRig rig;
    rig.presenter.same = {3, 4};
    // Frame 6's work takes 30 ms: it and the next are late, then the schedule holds again.
    EXPECT_EQ(
        rig.run(12, false, std::nullopt, [](std::uint64_t i) { return i == 6 ? milliseconds(30) : milliseconds(2); }),
        -1);
    const auto t0 = rig.presenter.shown.front().second;
    std::vector<std::uint64_t> numbers;
    for (const auto& [n, at] : rig.presenter.shown) {
        numbers.push_back(n);
        // A present takes 0.3 ms: it starts early by what presents took lately.
        const auto done = at + rig.presenter.show_takes, due = t0 + microseconds(frame_us(n));
        if (n < 6 || n > 7) {
            EXPECT_GE(done, due) << "frame " << n << " on time, no drift";
            EXPECT_LE(done, due + rig.presenter.show_takes) << "frame " << n << " on time, no drift";
        } else {
            EXPECT_GT(done, due + milliseconds(2)) << "frame " << n << " late";
        }
    }
    EXPECT_EQ(numbers, (std::vector<std::uint64_t>{0, 1, 2, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(rig.stats.presented_count(), 10u);
    EXPECT_EQ(rig.stats.late(), 2u);  // 6 and 7, more than 2 ms after their time
    EXPECT_LT(rig.stats.error_quantile_us(0.5), 300.0) << "presents start early by what they take";
    ASSERT_TRUE(rig.stats.first_present());
    EXPECT_EQ(*rig.stats.first_present(), milliseconds(2) + microseconds(300));
}

TEST(FrameSink, AStallResynchronisesInsteadOfRacing) {
    LoopRig rig;
    rig.run(10, false, std::nullopt, [](std::uint64_t i) { return i == 4 ? seconds(2) : milliseconds(1); });
    const auto& shown = rig.presenter.shown;
    ASSERT_EQ(shown.size(), 10u);
    // After the stall frame 4 becomes the new reference: 5.. keep 1/70 s apart from it.
    // (Give or take the lead a present starts with.)
    for (std::size_t i = 5; i < shown.size(); ++i)
        EXPECT_NEAR((duration<double, std::micro>(shown[i].second - shown[4].second).count()),
                    static_cast<double>(frame_us(i) - frame_us(4)), 300.0)
            << i;
}

TEST(FrameSink, VsyncDropsAFrameWhoseSuccessorIsDueAndTheLimitEndsTheRun) {
    LoopRig rig;
    // Frame 3's work takes 30 ms: by the time it could be shown, frame 4 is due.
    const int code = rig.run(100, true, 8, [](std::uint64_t i) { return i == 3 ? milliseconds(30) : milliseconds(1); });
    EXPECT_EQ(code, 0);
    std::vector<std::uint64_t> numbers;
    for (const auto& s : rig.presenter.shown) numbers.push_back(s.first);
    EXPECT_EQ(numbers, (std::vector<std::uint64_t>{0, 1, 2, 4, 5, 6, 7}));
}

// A device whose sound of virtual time t is heard `latency` after t on the
// wall clock from `start`, silent from frame `silent_from` on.
struct FakeSound final : host::SoundTiming {
    host::WallClock::time_point start;
    host::WallClock::duration latency = milliseconds(80);
    std::uint64_t silent_from = ~0ULL;
    std::vector<std::pair<std::uint64_t, host::WallClock::time_point>> pictures;
    bool ended = false;
    std::optional<host::WallClock::time_point> heard_at(std::uint64_t time_us) override {
        if (time_us >= frame_us(silent_from)) return std::nullopt;
        return start + latency + microseconds(time_us);
    }
    void picture_shown(std::uint64_t time_us, host::WallClock::time_point at) override {
        pictures.emplace_back(time_us, at);
    }
    void ending() override { ended = true; }
};

TEST(FrameSink, HoldsEachPictureUntilItsSoundIsHeardWhileTheMachineKeepsItsSchedule) {
    LoopRig rig;
    FakeSound sound;
    sound.start = rig.wall.t + milliseconds(1);  // the first frame's time on the wall clock
    sound.silent_from = 30;
    EXPECT_EQ(rig.run(
                  40, false, std::nullopt, [](std::uint64_t) { return milliseconds(1); }, &sound),
              -1);
    const auto& shown = rig.presenter.shown;
    ASSERT_EQ(shown.size(), 40u) << "every picture shown, the held ones at the end too";
    for (std::uint64_t i = 0; i < 40; ++i) EXPECT_EQ(shown[i].first, i) << "in order";
    // The machine ran on its own schedule, not held back by the pictures:
    // frame 20's work began when frame 19 was due, and took 1 ms.
    EXPECT_EQ(rig.machine_at[20], rig.machine_at[0] + microseconds(frame_us(19)) + milliseconds(1));
    // While the sound plays, each picture is on screen when its sound is heard.
    for (std::uint64_t i = 0; i < 20; ++i) {
        const auto done = shown[i].second + rig.presenter.show_takes;
        EXPECT_NEAR((duration<double, std::milli>(done - *sound.heard_at(frame_us(i))).count()), 0, 0.5) << i;
    }
    // From the frame whose sound is not heard on, the pictures follow the machine again.
    EXPECT_LT(shown[35].second - rig.machine_at[35], milliseconds(2));
    ASSERT_EQ(sound.pictures.size(), 40u);
    EXPECT_EQ(sound.pictures[5].second, shown[5].second + rig.presenter.show_takes);
    EXPECT_TRUE(sound.ended);
}

// The timeline's preview is a window's or a page's: a sink that presents
// nothing (a headless run) makes no picture for it, one that presents takes
// the first frame of each second.
TEST(FrameSink, TakesTheTimelinesPreviewsOnlyWhenItPresents) {
    for (const bool presents : {false, true}) {
        LoopRig rig;
        host::TimelinePreviews previews;
        std::optional<host::Presenting> presenting;
        if (presents) presenting.emplace(host::Presenting{rig.presenter, rig.pacer, rig.stats});
        host::FrameSink sink(rig.outputs, presenting, host::RunLimit(std::nullopt));
        sink.preview_on(&previews);
        for (std::uint64_t i = 0; i < 150; ++i) {
            rig.wall.t += milliseconds(2);
            sink.frame_shown({i, frame_us(i), pc::FrameMode::graphics, 0}, rig.vga);
        }
        std::vector<std::uint64_t> taken;
        for (const std::uint64_t frame : {0, 71, 141})
            if (previews.has(frame)) taken.push_back(frame);
        EXPECT_EQ(previews.size(), taken.size()) << (presents ? "presenting" : "headless");
        EXPECT_EQ(taken, presents ? (std::vector<std::uint64_t>{0, 71, 141}) : std::vector<std::uint64_t>{});
    }
}

TEST(ConsoleChoice, FollowsStandardInputUnlessTold) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("host_console_choice_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "empty").close();
    std::ofstream(dir / "keys") << "1\n";

    const auto open_file = [&](const char* name) { return ::open((dir / name).c_str(), O_RDONLY); };
    int full_pipe[2], closed_pipe[2], open_pipe[2];
    ASSERT_EQ(pipe(full_pipe), 0);
    ASSERT_EQ(write(full_pipe[1], "2", 1), 1);
    ASSERT_EQ(pipe(closed_pipe), 0);
    close(closed_pipe[1]);
    ASSERT_EQ(pipe(open_pipe), 0);  // a writer that may still send
    int pty_main = -1, pty_side = -1;
    ASSERT_EQ(openpty(&pty_main, &pty_side, nullptr, nullptr, nullptr), 0);
    const int dev_null = ::open("/dev/null", O_RDONLY);
    const int closed_fd = ::open("/dev/null", O_RDONLY);
    close(closed_fd);

    struct Row {
        int fd;
        bool desktop;
        const char* what;
    };
    const Row rows[] = {
        {dev_null, true, "/dev/null"},
        {closed_fd, true, "a closed descriptor"},
        {open_file("empty"), true, "an empty file"},
        {closed_pipe[0], true, "a pipe closed with nothing in it"},
        {pty_side, false, "a terminal"},
        {open_file("keys"), false, "a file of keys"},
        {full_pipe[0], false, "a pipe with data"},
        {open_pipe[0], false, "a pipe still open"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(host::input_is_desktop_start(r.fd), r.desktop) << r.what;
        EXPECT_EQ(host::console_in_window(host::ConsoleChoice::automatic, false, r.fd), r.desktop) << r.what;
        EXPECT_TRUE(host::console_in_window(host::ConsoleChoice::window, false, r.fd)) << r.what;
        EXPECT_FALSE(host::console_in_window(host::ConsoleChoice::terminal, false, r.fd)) << r.what;
        EXPECT_FALSE(host::console_in_window(host::ConsoleChoice::automatic, true, r.fd)) << r.what << ", headless";
    }
    for (const Row& r : rows)
        if (r.fd != closed_fd) close(r.fd);
    close(full_pipe[1]);
    close(open_pipe[1]);
    close(pty_main);
    fs::remove_all(dir);
}

TEST(QuietStderr, SwallowsWhatIsWrittenWhileItLivesAndGivesStderrBack) {
    namespace fs = std::filesystem;
    const fs::path file = fs::temp_directory_path() / ("host_quiet_stderr_" + std::to_string(::getpid()));
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, STDERR_FILENO);
    ::close(out);
    {
        const host::QuietStderr quiet;
        ASSERT_EQ(::write(STDERR_FILENO, "ALSA lib chatter\n", 17), 17);  // a library's own write
        std::fputs("through stdio\n", stderr);
    }
    std::fputs("ours\n", stderr);
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::ifstream in(file);
    std::ostringstream read;
    read << in.rdbuf();
    const std::string text = read.str();
    EXPECT_EQ(text, "ours\n");
    fs::remove(file);
}

}  // namespace
