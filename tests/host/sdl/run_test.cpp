// Whole headless runs of a tiny program: options to exit code, trace lines,
// screenshots, and outputs that cannot be written.
#include "host/core/run.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/outputs/frame_recorder.h"
#include "pc/bios.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// The name stands in front of error messages: the full-disk test below expects its line to begin
// with "fixture: ". run_with passes the same word as argv[0], so change all three together.
const host::ProgramInfo info{"fixture", "a test program", false};

// Sets mode 13h, then idles; ends through DOS after `frames_to_exit` frames.
struct Fixture {
    // The defaults let a test see what ended the run. 1000 frames is beyond the --frames counts
    // used with them, so the option ends the run first and gives 0, while a program that reaches
    // its own end gives 7.
    std::uint64_t frames_to_exit = 1000;
    int return_code = 7;
    void operator()(host::Session& s) const {
        // INT 10h with AH=00h sets the video mode in AL, here 13h, which is 320x200 in 256
        // colours.
        pc::Registers r;
        r.eax = 0x0013;
        s.machine.int86(0x10, r);
        while (s.machine.frames_shown() < frames_to_exit) s.machine.idle();
        // Thrown rather than returned, so the run gets a DOS return code; it becomes the result of
        // host::run.
        throw pc::ProgramExit{return_code};
    }
};

// Takes the arguments by value because argv needs writable characters that outlive the call to
// host::run. The pointers are collected only after "fixture" has been inserted: inserting moves
// the strings and would leave earlier pointers dangling.
int run_with(std::vector<std::string> args, const std::function<void(host::Session&)>& program = Fixture{}) {
    args.insert(args.begin(), "fixture");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return host::run(static_cast<int>(argv.size()), argv.data(), info, program);
}

class RunTest : public ::testing::Test {
protected:
    // Must stay above dir: members are initialised in the order they are declared, and dir asks
    // scratch for its path.
    test_kit::ScratchFolder scratch{"host_run_test"};
    const fs::path dir = scratch.path();
    std::vector<std::string> files() const { return scratch.names(); }
};

// A file that cannot be opened gives no lines, the same as an empty one. A last line counts with
// or without its newline, so the size is the number of trace records either way.
std::vector<std::string> lines_of(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Both programs end by themselves after 5 frames, with no --frames given, so the code can only
// come from ProgramExit. The row with 0 shows that 7 is passed on and not a fixed result.
TEST_F(RunTest, ExitCodeIsTheProgramsReturnCode) {
    EXPECT_EQ(run_with({"--headless"}, Fixture{5, 7}), 7);
    EXPECT_EQ(run_with({"--headless"}, Fixture{5, 0}), 0);
}

// The program would return 7 after 1000 frames; getting 0 shows that --frames stopped it first.
// Four frames leave four trace lines, one each for frames 0 to 3.
TEST_F(RunTest, FramesEndsTheRunWithZero) {
    const fs::path trace = dir / "t.jsonl";
    EXPECT_EQ(run_with({"--headless", "--frames", "4", "--trace", trace.string()}, Fixture{1000, 7}), 0);
    EXPECT_EQ(lines_of(trace).size(), 4u);
}

// The program raises the signal in its own process and then idles without end, so the run must be
// ended from inside idle. SIGTERM is 15 on Linux, which makes the exit code 143. Without a handler
// in place the signal would kill the whole test program.
TEST_F(RunTest, ASignalEndsTheRunWith128PlusItsNumberAndKeepsOutputs) {
    const fs::path trace = dir / "t.jsonl";
    EXPECT_EQ(run_with({"--headless", "--trace", trace.string()},
                       [](host::Session& s) {
                           pc::Registers r;
                           r.eax = 0x0013;
                           s.machine.int86(0x10, r);
                           while (s.machine.frames_shown() < 5) s.machine.idle();
                           std::raise(SIGTERM);
                           for (;;) s.machine.idle();
                       }),
              128 + SIGTERM);
    // Five frames were shown before the signal, so five lines: none is lost and none is added
    // while the run winds down.
    EXPECT_EQ(lines_of(trace).size(), 5u);
    // The handlers are the previous ones again.
    struct sigaction now {};
    // A null new action makes this a pure query. The comparison holds as long as the test process
    // itself had the default action before the run.
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// A mistyped kind is a bad option that names the kinds; a stream takes Y4M
// whatever its name.
TEST_F(RunTest, ARecordingOfNoKindIsABadOptionNamingTheKinds) {
    // Each capture must be fetched before another one starts, because googletest allows one
    // capture of a stream at a time.
    testing::internal::CaptureStderr();
    EXPECT_EQ(run_with({"--headless", "--frames", "2", "--record", (dir / "x.avi").string()}), 2);
    const std::string said = testing::internal::GetCapturedStderr();
    for (const char* kind : {"--record", ".y4m", ".mp4", ".mkv", ".webm", "folder"})
        EXPECT_NE(said.find(kind), std::string::npos) << kind << " in " << said;
    // With neither a suffix, a trailing slash nor a folder of that name already there, the path
    // has no kind. The folder tests below give the slash, or name a folder that exists.
    EXPECT_EQ(run_with({"--headless", "--frames", "2", "--record", (dir / "frames").string()}), 2);
    EXPECT_TRUE(files().empty());
    EXPECT_EQ(host::recording_format("/dev/null"), host::RecordFormat::y4m);
    EXPECT_EQ(host::recording_format("-"), host::RecordFormat::y4m);
}

TEST_F(RunTest, ARunEndedBeforeItsFirstFrameKeepsTheOldRecording) {
    const auto measure = [](const fs::path& p) { return fs::file_size(p); };
    for (const std::string name : {"old.y4m", "old.mkv", "old.mp4", "old.webm"}) {
        const fs::path file = dir / name;
        // The first run leaves a real recording of two frames, whose size is what the second run
        // must not change.
        ASSERT_EQ(run_with({"--headless", "--frames", "2", "--record", file.string()}), 0) << name;
        const std::uintmax_t size = measure(file);
        ASSERT_GT(size, 0u) << name;
        testing::internal::CaptureStderr();
        // The signal comes before the program sets a mode or idles, so no frame has been shown and
        // there is nothing to record. The old file has to survive although the same path was given
        // as the output; the code is 128 + 2 = 130.
        const int code = run_with({"--headless", "--record", file.string()}, [](host::Session& s) {
            std::raise(SIGINT);
            for (;;) s.machine.idle();
        });
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 128 + SIGINT) << name;
        EXPECT_NE(said.find(name + ": not written"), std::string::npos) << name << ": " << said;
        EXPECT_EQ(measure(file), size) << name;
    }
    // Nothing beside them: no temporary file.
    EXPECT_EQ(files().size(), 4u);
}

TEST_F(RunTest, TwoOutputsOnOneDestinationAreABadOption) {
    std::ofstream(dir / "file") << "old";
    fs::create_hard_link(dir / "file", dir / "link");
    // The rows go from plain to hidden clashes: the same path, two hard links to one file, a path
    // spelled with "./", standard output under two names, and two screenshots that differ only in
    // their frame. The last two rows must pass: /dev/null may be shared, and a and b are separate
    // files.
    const struct {
        std::vector<std::string> options;
        int code;
    } rows[] = {
        {{"--trace", (dir / "same").string(), "--wav", (dir / "same").string()}, 2},
        {{"--trace", (dir / "file").string(), "--wav", (dir / "link").string()}, 2},
        {{"--trace", (dir / "./file").string(), "--record", (dir / "file").string()}, 2},
        {{"--trace", "-", "--record", "/dev/stdout"}, 2},
        {{"--screenshot", "1:" + (dir / "s.png").string(), "--screenshot", "2:" + (dir / "s.png").string()}, 2},
        {{"--trace", "/dev/null", "--wav", "/dev/null", "--record", "/dev/null"}, 0},
        {{"--trace", (dir / "a").string(), "--wav", (dir / "b").string()}, 0},
    };
    for (const auto& r : rows) {
        std::vector<std::string> args = {"--headless", "--frames", "3"};
        args.insert(args.end(), r.options.begin(), r.options.end());
        testing::internal::CaptureStderr();
        // Two of the outputs in the rows name standard output, so it is captured along with the
        // errors to keep trace or video data out of the test's own report.
        testing::internal::CaptureStdout();
        const int code = run_with(args);
        testing::internal::GetCapturedStdout();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, r.code) << r.options[0] << " " << r.options[1] << " " << r.options[3];
        if (r.code == 2) {
            // The options sit at the even places of a row and their values at the odd ones, so the
            // message must name options 0 and 2, in the order given.
            EXPECT_NE(said.find(r.options[0] + " and " + r.options[2] + " write to one place"), std::string::npos)
                << said;
        }
    }
    // The names "same" and "s.png" are absent: a bad option ends the run before any output is
    // created. What remains is the two files made above and the outputs of the last row.
    EXPECT_EQ(files(), (std::vector<std::string>{"a", "b", "file", "link"}));
}

// Whether each output can be written is settled before the first frame: a
// file that cannot be renamed over (another user's, in a sticky folder) is
// written in place, and no run is lost at its end.
TEST_F(RunTest, EveryOutputsFateIsDecidedBeforeTheRun) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of another owner";
    // The child runs as another user and must be able to pass through the scratch folder to reach
    // the sticky one.
    fs::permissions(dir, fs::perms::all);
    const fs::path sticky = dir / "tmp";
    fs::create_directory(sticky);
    // In a sticky folder only the owner of a file, the owner of the folder or root may rename or
    // remove that file. The child can therefore create t.wav but cannot put a new file over root's
    // t.jsonl.
    fs::permissions(sticky, fs::perms::all | fs::perms::sticky_bit);
    std::ofstream(sticky / "t.jsonl") << "old";
    // All permissions without the three execute bits is 0666, so the child may write into the file
    // even though it may not replace it.
    fs::permissions(sticky / "t.jsonl",
                    fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
    // The identity is dropped in a child so that the test process stays root for the tests that
    // follow.
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first, since a process that has given up root can no longer change its
        // group. The code 100 sets a failed switch apart from the codes of a run, and _exit leaves
        // without running the exit handlers and buffers inherited from the parent.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
        _exit(run_with({"--headless", "--frames", "5", "--trace", (sticky / "t.jsonl").string(), "--wav",
                        (sticky / "t.wav").string()},
                       Fixture{}));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(lines_of(sticky / "t.jsonl").size(), 5u);
    EXPECT_TRUE(fs::exists(sticky / "t.wav"));
}

TEST_F(RunTest, BadOptionsExitWith2) {
    // An unknown option, a value that is not a number, and a single program argument of 200
    // characters, more than a DOS command tail can hold.
    EXPECT_EQ(run_with({"--headless", "--nonsense"}), 2);
    EXPECT_EQ(run_with({"--frames=none"}), 2);
    EXPECT_EQ(run_with({std::string(200, 'x')}), 2);
}

// The host's options are taken out together with their values, wherever they stand, so "--frames
// 1" between the two program arguments leaves no trace. Each remaining argument is preceded by a
// space, the first one too, as DOS passes it.
TEST_F(RunTest, SessionCarriesTheCommandTail) {
    std::string tail;
    run_with({"--headless", "/s2631", "--frames", "1", "x"}, [&](host::Session& s) {
        tail = s.command_tail;
        Fixture{}(s);
    });
    EXPECT_EQ(tail, " /s2631 x");
}

TEST_F(RunTest, TraceHasOneLineAFrameInTheFormat) {
    const fs::path trace = dir / "t.jsonl";
    ASSERT_EQ(run_with({"--headless", "--frames", "3", "--trace", trace.string()}), 0);
    const auto lines = lines_of(trace);
    ASSERT_EQ(lines.size(), 3u);
    // The whole line must match, so a new, missing or reordered field fails here. The dac field is
    // 1536 hex digits: 256 colours of 3 bytes, 2 digits a byte.
    const std::regex format(
        R"(\{"frame":(\d+),"us":(\d+),"mode":"graphics","start":0,"crc":"[0-9a-f]{8}","dac":"[0-9a-f]{1536}"\})");
    std::uint64_t previous_us = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, format)) << lines[i].substr(0, 120);
        EXPECT_EQ(std::stoull(m[1]), i);
        const std::uint64_t us = std::stoull(m[2]);
        if (i > 0) {
            // A frame lasts 1e6 / 70.086 = 14268.2 microseconds, but the trace holds whole
            // numbers, so neighbouring times lie 14268 or 14269 apart. A tolerance of 1 allows for
            // that rounding and no more.
            EXPECT_NEAR(static_cast<double>(us - previous_us), 1e6 / 70.086, 1.0);
        }
        previous_us = us;
    }
}

TEST_F(RunTest, TraceCarriesTheVolumeWhenTheProgramReportsOne) {
    const fs::path trace = dir / "t.jsonl";
    ASSERT_EQ(run_with({"--headless", "--frames", "2", "--trace", trace.string()},
                       [](host::Session& s) {
                           // A named object, so it lives until Fixture ends the program by
                           // throwing. As an unnamed temporary it would be destroyed before the
                           // first frame.
                           const host::TraceVolume::Shown shown(s.volume, [] { return 42; });
                           Fixture{}(s);
                       }),
              0);
    for (const auto& line : lines_of(trace)) EXPECT_NE(line.find(R"(","volume":42})"), std::string::npos);
}

// A tap is held 7 frames, and, when the program has not read the key by
// then (port 60h, outside IRQ 1), until it has; a release alone comes at its frame.
TEST_F(RunTest, ScriptedKeysReachTheKeyboardAtTheirFrame) {
    struct Row {
        std::uint64_t polls_from;  // the program reads port 60h after this frame on
        std::uint64_t released_at;
    };
    // The tap is pressed at frame 2, so 7 frames end at 9. In the first row the program has read
    // the key by then, and it is released at 9. In the second the first read comes after frame 14
    // has been shown, and the release follows at 15.
    for (const Row& row : {Row{0, 9}, Row{14, 15}}) {
        std::vector<std::pair<std::uint64_t, std::uint8_t>> seen;
        run_with({"--headless", "--frames", "18", "--keys", "up@2,esc-@5"}, [&](host::Session& s) {
            pc::Registers r;
            r.eax = 0x0013;
            s.machine.int86(0x10, r);
            // IRQ 1 reads port 60h through the BIOS into its buffer; watch port 60h directly.
            std::uint8_t last = 0;
            for (;;) {
                s.machine.idle();
                // This read is what counts as the program taking the key, so it must not happen
                // before the row's frame.
                if (s.machine.frames_shown() > row.polls_from) s.machine.in8(0x60);
                // Looks at the keyboard's byte without going through the port. Watching with in8
                // would itself count as reading the key, and the second row would see its release
                // at frame 9.
                const std::uint8_t code = s.machine.keyboard().data();
                // Only changes are noted. frames_shown() is a count, so the frame with index 2 is
                // the one at which it reads 3; hence the minus one.
                if (code != last) seen.emplace_back(s.machine.frames_shown() - 1, code);
                last = code;
            }
        });
        // The up arrow is an extended key: a prefix E0h and then 48h. A release has the top bit
        // set, so 48h becomes C8h, and the Esc key, 01h, becomes 81h.
        const std::vector<std::pair<std::uint64_t, std::uint8_t>> expected{
            {2, 0xE0}, {2, 0x48}, {5, 0x81}, {row.released_at, 0xE0}, {row.released_at, 0xC8}};
        EXPECT_EQ(seen, expected) << "polled from frame " << row.polls_from;
    }
}

TEST_F(RunTest, ScriptedKeysAnswerTheBiosKeyWaitAtTheSameFrameEveryRun) {
    // The wait lets virtual time run to the scripted key, whatever standard input is.
    const auto key_and_frame = [] {
        std::pair<std::uint16_t, std::uint64_t> got{};
        run_with({"--headless", "--keys", "y@40"}, [&](host::Session& s) {
            pc::Registers r;
            // INT 16h with AH=00h waits for a key and returns its scan code in AH and its
            // character in AL: 15h and 79h for 'y'.
            r.eax = 0x0000;
            s.machine.int86(0x16, r);
            got = {static_cast<std::uint16_t>(r.eax), s.machine.frames_shown()};
            throw pc::ProgramExit{0};
        });
        return got;
    };
    const auto first = key_and_frame();
    EXPECT_EQ(first.first, 0x1579);  // 'y' and its scan code
    EXPECT_GE(first.second, 40u);
    EXPECT_LE(first.second, 42u);
    // The frame is compared along with the key, so the wait must end at the identical frame both
    // times, not just within the range above.
    EXPECT_EQ(key_and_frame(), first);
}

// The format is set between the two libpng calls because PNG_IMAGE_SIZE depends on it: 3 bytes a
// pixel, 192000 for 320x200. If the header cannot be read, w and h keep the values the caller gave
// them.
bool read_png(const fs::path& file, int& w, int& h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    return ok;
}

TEST_F(RunTest, ScreenshotIsAReadablePngOfTheFrame) {
    const fs::path shot = dir / "shot.png";
    ASSERT_EQ(run_with({"--headless", "--frames", "4", "--screenshot", "2:" + shot.string()}), 0);
    int w = 0, h = 0;
    ASSERT_TRUE(read_png(shot, w, h));
    // A screenshot has the mode's own size, while a recording of the same frame is 640x400.
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(files(), std::vector<std::string>{"shot.png"});
}

TEST_F(RunTest, ScreenshotOfAFrameNeverShownFails) {
    const fs::path shot = dir / "late.png";
    // Two frames are numbered 0 and 1, so frame 9 never comes. The option itself is well formed,
    // which is why the code is 1 for a failed output and not 2.
    EXPECT_EQ(run_with({"--headless", "--frames", "2", "--screenshot", "9:" + shot.string()}), 1);
    EXPECT_TRUE(files().empty());
}

TEST_F(RunTest, UnwritableOutputsExitWith1AndLeaveNothing) {
    const std::string missing = (dir / "no" / "such" / "folder").string();
    for (const std::string opt : {"--trace", "--wav", "--record"}) {
        // The name ends in .y4m for --record's sake: a path of no known kind would give 2 before
        // the missing folder mattered.
        EXPECT_EQ(run_with({"--headless", "--frames", "2", opt, missing + "/out.y4m"}), 1) << opt;
        EXPECT_EQ(run_with({"--headless", "--frames", "2", "--screenshot", "1:" + missing + "/a.png"}), 1);
    }
    for (const std::string video : {"out.mp4", "out.mkv", "out.webm"})
        EXPECT_EQ(run_with({"--headless", "--frames", "2", "--record", missing + "/" + video}), 1) << video;
    // A folder that cannot be written into (skipped when running as root).
    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    if (::access(locked.c_str(), W_OK) != 0) {
        EXPECT_EQ(run_with({"--headless", "--frames", "2", "--trace", (locked / "t.jsonl").string()}), 1);
        EXPECT_EQ(run_with({"--headless", "--frames", "2", "--record", (locked / "frames").string() + "/"}), 1);
        EXPECT_TRUE(fs::is_empty(locked));
    }
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_EQ(files(), std::vector<std::string>{"locked"});
}

TEST_F(RunTest, FailedRunRemovesTheOutputsItHadStarted) {
    const fs::path trace = dir / "t.jsonl";
    const fs::path shot = dir / "late.png";
    // Exit code 1 does not mean that all outputs are gone: those that were completed stay, and
    // only the one that failed is absent.
    EXPECT_EQ(run_with({"--headless", "--frames", "2", "--trace", trace.string(), "--record", (dir / "r.y4m").string(),
                        "--screenshot", "50:" + shot.string()}),
              1);
    // The trace and recording were complete; only the missing screenshot failed.
    EXPECT_TRUE(fs::exists(trace));
    EXPECT_FALSE(fs::exists(shot));
    for (const auto& name : files()) EXPECT_EQ(name.find(".partial"), std::string::npos) << name;
}

TEST_F(RunTest, RecordingThatRunsOutOfRoomFailsAndLeavesNothing) {
    // A file size limit stands in for a full disk: writes past it fail (EFBIG).
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ kills the process that writes past the limit. Ignored, it lets the write
    // fail with EFBIG, which the recorder can report.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again afterwards without being
    // root. A single Y4M frame is 768006 bytes, far past these 8 KiB.
    small.rlim_cur = 8 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::vector<int> codes;
    for (const std::string name : {"r.y4m", "r.mkv", "r.mp4"})
        codes.push_back(run_with({"--headless", "--frames", "200", "--record", (dir / name).string()}));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    // The codes are compared after the limit is lifted, so that a failure report is not itself cut
    // short by it.
    EXPECT_EQ(codes, (std::vector<int>{1, 1, 1}));
    EXPECT_TRUE(files().empty());
}

std::uintmax_t y4m_size(int frames) {
    // Each frame is the 6 characters of "FRAME\n" and three full planes of 640x400, as C444 does
    // not reduce the colour planes. Three frames make 46 + 3 * 768006 = 2304064 bytes. The rate
    // 125875/1796 is 70.086 a second, and pixels of 5:6 give 640x400 the shape 4:3.
    return std::string("YUV4MPEG2 W640 H400 F125875:1796 Ip A5:6 C444\n").size() + frames * (6 + 640 * 400 * 3);
}

TEST_F(RunTest, RecordingIsY4mOfFixedSizeFrames) {
    const fs::path y4m = dir / "r.y4m";
    ASSERT_EQ(run_with({"--headless", "--frames", "3", "--record", y4m.string()}), 0);
    std::ifstream in(y4m, std::ios::binary);
    std::string header;
    std::getline(in, header);
    EXPECT_EQ(header, "YUV4MPEG2 W640 H400 F125875:1796 Ip A5:6 C444");
    EXPECT_EQ(fs::file_size(y4m), y4m_size(3));
}

TEST_F(RunTest, RecordingToAFolderWritesNumberedPngs) {
    const fs::path folder = dir / "frames";
    ASSERT_EQ(run_with({"--headless", "--frames", "2", "--record", folder.string() + "/"}), 0);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"frame_000000.png", "frame_000001.png"}));
    int w = 0, h = 0;
    ASSERT_TRUE(read_png(folder / "frame_000001.png", w, h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 400);
}

// A folder of frames is whole or not there: a new one appears only when
// complete; a full disk leaves nothing and says why; frames of an earlier
// recording are never mixed with new ones.
TEST_F(RunTest, AFolderRecordingNeverMixesOrLosesFrames) {
    const fs::path folder = dir / "frames";
    ASSERT_EQ(run_with({"--headless", "--frames", "4", "--record", folder.string() + "/"}), 0);
    testing::internal::CaptureStderr();
    // Without the slash the path is still taken as a folder, because one exists there now. The
    // refusal is therefore about its contents: code 1, not 2.
    EXPECT_EQ(run_with({"--headless", "--frames", "2", "--record", folder.string()}), 1);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("holds 4 frames of an earlier recording (frame_000000.png to frame_000003.png)"),
              std::string::npos)
        << said;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 4);

    // An empty folder takes the frames.
    fs::create_directory(dir / "empty");
    EXPECT_EQ(run_with({"--headless", "--frames", "2", "--record", (dir / "empty").string()}), 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "empty"), {}), 2);

    // A file size limit stands in for a full disk: writes past it fail (EFBIG).
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The limit applies to each file, so it must be smaller than one PNG; the number of frames
    // does not help to reach it.
    small.rlim_cur = 4 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    const int code =
        run_with({"--headless", "--frames", "200", "--record", (dir / "full").string() + "/"}, [](host::Session& s) {
            // The multiplication wraps at 32 bits and the cast keeps bits 13 to 20 of the product,
            // which scatters the colours: pixel 1 gets BBh. The 64000 bytes fill the 320x200
            // screen.
            pc::Registers r;
            r.eax = 0x0013;
            s.machine.int86(0x10, r);
            // A picture that does not compress to nothing.
            for (std::uint32_t i = 0; i < 64000; ++i)
                s.machine.write8(0xA0000 + i, static_cast<std::uint8_t>(i * 2654435761u >> 13));
            for (;;) s.machine.idle();
        });
    said = testing::internal::GetCapturedStderr();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(code, 1);
    // The whole output is compared, so the failure must be reported exactly once, under the
    // folder's own name and not that of a temporary one.
    EXPECT_EQ(said, "fixture: " + (dir / "full").string() + ": cannot write (File too large)\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"empty", "frames"}));
}

TEST_F(RunTest, WavHeaderIsFixedUpAtClose) {
    const fs::path wav = dir / "s.wav";
    ASSERT_EQ(run_with({"--headless", "--frames", "2", "--wav", wav.string()},
                       [](host::Session& s) {
                           // Eight samples are four stereo pairs, 16 bytes a block, so two blocks
                           // give the 32 bytes of data expected after the 44 of the header.
                           const std::int16_t block[8] = {1, -1, 2, -2, 3, -3, 4, -4};
                           s.machine.audio().samples({22050, 2}, block, 0);
                           s.machine.audio().samples({22050, 2}, block, 0);
                           Fixture{}(s);
                       }),
              0);
    std::ifstream in(wav, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    const std::string bytes = read.str();
    const std::vector<unsigned char> b(bytes.begin(), bytes.end());
    ASSERT_EQ(b.size(), 44u + 32u);
    auto u32 = [&](int at) {
        // WAV numbers are little endian. The top byte is widened to unsigned before the shift,
        // because a value of 80h or more would not fit a signed int; this also makes the result
        // unsigned.
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
    };
    auto u16 = [&](int at) { return b[at] | b[at + 1] << 8; };
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 of header, plus the data.
    EXPECT_EQ(u32(4), 36u + 32u);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(u16(20), 1);       // PCM
    EXPECT_EQ(u16(22), 2);       // channels
    EXPECT_EQ(u32(24), 22050u);  // rate
    // Bytes a second: 22050 pairs of 2 channels with 2 bytes each.
    EXPECT_EQ(u32(28), 22050u * 4);
    EXPECT_EQ(u16(32), 4);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(u32(40), 32u);
    EXPECT_EQ(u16(46), 0xFFFF);  // the second sample, -1
}

// Two blocks of sound, then the fixture's frames.
void two_sound_blocks(host::Session& s) {
    const std::int16_t block[8] = {1, -1, 2, -2, 3, -3, 4, -4};
    s.machine.audio().samples({22050, 2}, block, 0);
    s.machine.audio().samples({22050, 2}, block, 0);
    Fixture{}(s);
}

// Reads to the end of the file. On a FIFO that comes when the writer closes it, so the call blocks
// for as long as the run holds its output open.
std::string read_all(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    return read.str();
}

TEST_F(RunTest, OutputsGoToAFifoAndThroughASymlink) {
    const fs::path fifo = dir / "trace.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(dir / "real.wav") << "old";
    fs::create_symlink("real.wav", dir / "link.wav");
    std::string traced;
    // Opening a FIFO waits for the other end, so the reader needs a thread of its own, started
    // before the run. Its string may be looked at only after the join.
    std::thread reader([&] { traced = read_all(fifo); });
    EXPECT_EQ(run_with({"--headless", "--frames", "3", "--trace", fifo.string(), "--wav", (dir / "link.wav").string()},
                       two_sound_blocks),
              0);
    reader.join();
    EXPECT_EQ(std::count(traced.begin(), traced.end(), '\n'), 3);
    // Both special files must still be what they were: a finished file renamed over them would
    // have replaced the pipe or the link instead of reaching what is behind it.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(dir / "link.wav"));
    EXPECT_EQ(fs::file_size(dir / "real.wav"), 44u + 32u);
    EXPECT_EQ(files(), (std::vector<std::string>{"link.wav", "real.wav", "trace.fifo"}));
}

TEST_F(RunTest, WavToAStreamHasItsHeaderFirstAndNoLength) {
    const fs::path fifo = dir / "wav.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string wav;
    std::thread reader([&] { wav = read_all(fifo); });
    EXPECT_EQ(run_with({"--headless", "--frames", "2", "--wav", fifo.string()}, two_sound_blocks), 0);
    reader.join();
    ASSERT_EQ(wav.size(), 44u + 32u);
    auto u32 = [&](int at) {
        // The pointer is fetched anew at each call, since the second run below assigns new
        // contents to wav.
        const auto* b = reinterpret_cast<const unsigned char*>(wav.data());
        return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
    };
    EXPECT_EQ(u32(4), 0xFFFFFFFFu);  // as long as a WAV can be
    EXPECT_EQ(u32(24), 22050u);      // the format of the first block
    // The largest RIFF size less the 36 header bytes it covers: FFFFFFFFh - 24h = FFFFFFDBh.
    EXPECT_EQ(u32(40), 0xFFFFFFDBu);
    // With no sound at all the one header is exact.
    std::thread silent_reader([&] { wav = read_all(fifo); });
    EXPECT_EQ(run_with({"--headless", "--frames", "2", "--wav", fifo.string()}), 0);
    silent_reader.join();
    ASSERT_EQ(wav.size(), 44u);
    EXPECT_EQ(u32(40), 0u);
}

TEST_F(RunTest, AReaderGoingAwayIsAnOutputErrorNotASignal) {
    const fs::path fifo = dir / "trace.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread reader([&] {
        std::ifstream in(fifo);
        std::string line;
        std::getline(in, line);  // one line, then gone
    });
    testing::internal::CaptureStderr();
    // A trace line is over 1600 characters, so 5000 frames make more than 8 MB, far beyond what
    // buffers and the pipe can take in after the reader has left. The program's own code is 0, so
    // the 1 comes from the output.
    const int rc = run_with({"--headless", "--frames", "5000", "--trace", fifo.string()}, Fixture{100000, 0});
    const std::string err = testing::internal::GetCapturedStderr();
    reader.join();
    EXPECT_EQ(rc, 1);
    EXPECT_NE(err.find(fifo.string() + ": cannot write (Broken pipe)"), std::string::npos) << err;
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// Through links to /dev/null: a fault here replaces the link, never the
// machine's /dev/null.
TEST_F(RunTest, DevNullTakesEveryOutput) {
    for (const char* name : {"trace", "wav", "record", "shot.png"}) fs::create_symlink("/dev/null", dir / name);
    EXPECT_EQ(
        run_with({"--headless", "--frames", "2", "--trace", (dir / "trace").string(), "--wav", (dir / "wav").string(),
                  "--record", (dir / "record").string(), "--screenshot", "1:" + (dir / "shot.png").string()},
                 two_sound_blocks),
        0);
    // is_symlink looks at the link itself and does not follow it, so a link replaced by a regular
    // file is noticed.
    for (const char* name : {"trace", "wav", "record", "shot.png"}) EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(RunTest, WavRejectsAChangeOfFormat) {
    const fs::path wav = dir / "s.wav";
    EXPECT_EQ(run_with({"--headless", "--frames", "2", "--wav", wav.string()},
                       [](host::Session& s) {
                           const std::int16_t block[4] = {};
                           s.machine.audio().samples({22050, 2}, block, 0);
                           // The one header of a WAV file holds a single rate, so a second block
                           // at another rate cannot be stored. The run fails and the file begun
                           // with the first block is gone.
                           s.machine.audio().samples({44100, 2}, block, 0);
                           Fixture{}(s);
                       }),
              1);
    EXPECT_TRUE(files().empty());
}

}  // namespace
