/*
 * Runs the whole intro in an in-process PC with a scripted console and a recording display, and
 * checks how it starts, loads its music, turns its pages and ends. A test prepares the scratch
 * folder and the console's keys, calls start, adds its interrupt hooks or frame callback, and then
 * calls run, which returns once the program exits or a frame callback throws HostStop. The
 * callback has to be set before run, because run wraps the one it finds. Results are read
 * afterwards from the recorded frames, the printed text, the machine and the intro, which live as
 * long as the IntroRun.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "frame_rig.h"
#include "recording_display.h"
#include "scratch_folder.h"
#include "invite/assets/assets.h"
#include "invite/sequence/intro.h"
#include "pc/bios.h"

namespace {

using test_kit::credits_message;
using test_kit::ScratchFolder;
using test_kit::ScriptedConsole;

// A file that cannot be opened gives an empty vector, not an error, so a wrong path shows up only
// in what the caller checks.
std::vector<std::uint8_t> read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream closes on return, so the bytes are on disk before the intro opens the file.
void write_file(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

const std::filesystem::path kalv_mtm = KALV_MTM_PATH;

// One whole run of the intro in process, to its end or to `frames`; the
// display's on_frame may deliver keys or stop the run.
struct IntroRun {
    // Member order matters: destruction runs backwards, so the intro goes before the machine it
    // refers to, and the machine before the display, console and folder it was given.
    ScratchFolder dir{"intro"};
    ScriptedConsole console;
    test_kit::RecordingDisplay display;
    std::unique_ptr<pc::Machine> machine;
    std::unique_ptr<invite::Intro> intro;
    bool exited = false;

    // The tail is the command line: "" brings up the menu, while a switch such as " /s1" skips it.
    void start(std::string_view tail, std::uint32_t xms_kb = 16384) {
        machine = std::make_unique<pc::Machine>(pc::MachineConfig{xms_kb, dir.path()}, &display, &console);
        machine->set_key_source(&console);
        intro = std::make_unique<invite::Intro>(*machine, tail);
    }
    void run(std::uint64_t frames) {
        // Copied before on_frame is replaced; calling display.on_frame from inside the new
        // callback would call itself without end.
        const auto each = display.on_frame;
        display.on_frame = [&, each](const test_kit::ShownFrame& shown, const pc::Vga& vga) {
            if (each) each(shown, vga);
            // Frame numbers count from 0, so a limit of 60 stops at frame 59, after the test's own
            // callback has seen that frame.
            if (shown.info.number + 1 >= frames) throw pc::HostStop{0};
        };
        try {
            intro->run();
        } catch (const pc::ProgramExit& e) {
            // Stays false when HostStop ended the run or the return code was not 0, so a run that
            // hits its frame limit does not count as an exit.
            exited = e.return_code == 0;
        } catch (const pc::HostStop&) {}
    }
};

TEST(Intro, BadModuleFilesEndWithTheirMessageOrPlaySilent) {
    const std::vector<std::uint8_t> module = read_file(kalv_mtm);
    // Guards the "oversized" case, which needs a module that 64 KB of extended memory cannot hold;
    // it also catches an unreadable file, which would come back empty.
    ASSERT_GT(module.size(), 64u * 1024);
    std::vector<std::uint8_t> garbage(5000);
    // Starts with the bytes 11, 48, 85, so the file lacks the "MTM" signature at its front.
    for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 37 + 11);
    struct Case {
        const char* what;
        std::optional<std::vector<std::uint8_t>> file;
        std::uint32_t xms_kb;
        const char* message;    // nullptr: the intro goes on
        bool rejected = false;  // by the sound system's check: silent, with a warning
    };
    const std::vector<Case> cases = {
        {"missing", std::nullopt, 16384, "Nao consegui abrir o arquivo\r\n"},
        {"oversized", module, 64, "Memoria insuficiente\r\n"},
        {"empty", std::vector<std::uint8_t>{}, 16384, nullptr, true},
        {"garbage", garbage, 16384, nullptr, true},
        {"truncated", std::vector<std::uint8_t>(module.begin(), module.begin() + 1000), 16384, nullptr, true},
        {"whole", module, 16384, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IntroRun r;
        if (c.file) write_file(r.dir.path() / "KALV.MTM", *c.file);
        r.start(" /s2631", c.xms_kb);  // a Sound Blaster: the sound system checks the module
        r.run(60);
        EXPECT_EQ(r.exited, c.message != nullptr);
        // Compares the whole output, so the message has to stand alone: with the switch there is
        // no menu text and no credits before it.
        EXPECT_EQ(r.console.printed, c.message ? c.message : "");
        if (c.message) {
            EXPECT_EQ(r.machine->bios().video_mode(), 0x03);
        } else {
            EXPECT_EQ(r.display.frames.back().info.mode, pc::FrameMode::graphics);
            EXPECT_EQ(r.intro->module_warning().has_value(), c.rejected);
            EXPECT_EQ(r.intro->sound().module_loaded(), !c.rejected);
        }
    }
}

TEST(Intro, MissingModuleAfterTheMenuShowsTheCreditsFirst) {
    IntroRun r;
    r.console.type('1');
    r.start("");
    r.run(60);
    EXPECT_TRUE(r.exited);
    // Only the end is compared, from the echoed choice on; the menu text above it is left open.
    EXPECT_TRUE(r.console.printed.ends_with("> 1\r\n\r\n" + credits_message + "Nao consegui abrir o arquivo\r\n"));
}

TEST(Intro, StartUpRunsInItsFixedOrder) {
    IntroRun r;
    write_file(r.dir.path() / "KALV.MTM", read_file(kalv_mtm));
    r.start(" /s1");
    std::vector<std::string> events;
    const auto note = [&](const std::string& what) {
        // Interrupt 9 is the keyboard's, and F000h is the BIOS segment, so a vector pointing
        // elsewhere means a handler has been installed.
        events.push_back(what + (r.intro->timer().installed() ? " timer" : "") +
                         (r.machine->real_mode_vector(0x09).segment != 0xF000 ? " keyboard" : ""));
    };
    // AL is noted for every interrupt 10h call without looking at AH, so any additional video
    // call, not just a mode change, would add an event and fail the comparison. Modes appear in
    // decimal: 18 is 12h and 19 is 13h.
    test_kit::hook_interrupt(*r.machine, 0x10, [&](pc::Registers& regs, const std::function<void()>& original) {
        note("mode " + std::to_string(regs.al()));
        original();
    });
    test_kit::hook_interrupt(*r.machine, 0x21, [&](pc::Registers& regs, const std::function<void()>& original) {
        if (regs.ah() == 0x3D) note("open");
        original();
    });
    r.run(30);
    const std::vector<std::string> expected = {"mode 18 timer keyboard", "mode 19 timer keyboard",
                                               "open timer keyboard"};
    EXPECT_EQ(events, expected);
    EXPECT_EQ(r.intro->sound().channel_count, 8);
}

// The frame wait is taken afresh before the music starts, so the logo scene
// begins a whole frame after it, however long the loading took.
TEST(Intro, TheLogoSceneBeginsAFreshFrameAfterTheMusicStarts) {
    IntroRun r;
    write_file(r.dir.path() / "KALV.MTM", read_file(kalv_mtm));
    r.start(" /s2631");       // a Sound Blaster, which takes the module
    std::vector<bool> black;  // from the first frame shown with the module loaded
    r.display.on_frame = [&](const test_kit::ShownFrame&, const pc::Vga&) {
        // Frames shown during loading are skipped, so the list starts with the first one after the
        // music is in place.
        if (!r.intro->sound().module_loaded()) return;
        const auto& dac = r.machine->vga().dac();
        black.push_back(std::all_of(dac.begin(), dac.end(), [](std::uint8_t v) { return v == 0; }));
        if (black.size() == 3) throw pc::HostStop{0};
    };
    r.run(1000);
    EXPECT_EQ(black, (std::vector<bool>{false, true, true}));
}

TEST(Intro, EscDuringTheHoldFadesOutWithoutDissolvingThePage) {
    IntroRun r;
    write_file(r.dir.path() / "KALV.MTM", read_file(kalv_mtm));
    r.start(" /s1");
    // The hold: the first page is written and the display start stays put.
    std::uint64_t esc_frame = 0;
    int still = 0;
    std::uint16_t last_start = 0xFFFF;
    r.display.on_frame = [&](const test_kit::ShownFrame& shown, const pc::Vga&) {
        const pc::FrameInfo& info = shown.info;
        // Counts the frames in a row with an unchanged display start. The fire flips pages every
        // frame and keeps this at 0, so reaching 20 means that the hold has begun.
        still = info.start == last_start ? still + 1 : 0;
        last_start = info.start;
        if (!esc_frame && r.intro->page_position() == invite::page_buffer_size && still == 20) {
            esc_frame = info.number;
            r.machine->keyboard().deliver(0x01);
        }
    };
    r.run(4000);
    // Frame 0 stands for "ESC was not sent"; without this check the limits below would be measured
    // from the start of the run.
    ASSERT_NE(esc_frame, 0u);
    EXPECT_TRUE(r.exited);
    const pc::FrameInfo& last = r.display.frames.back().info;
    // The fade takes 64 frames from the poll that saw ESC.
    EXPECT_GE(last.number, esc_frame + 63);
    // With ESC sent at frame 1000, the last frame has to be between 1063 and 1066.
    EXPECT_LE(last.number, esc_frame + 66);
    // No page flip after ESC: the page was not dissolved.
    for (const test_kit::ShownFrame& f : r.display.frames)
        if (f.info.number > esc_frame && f.info.mode == pc::FrameMode::graphics) {
            // By now last_start holds the start of the last frame shown, so comparing each later
            // graphics frame with it finds any flip in between.
            EXPECT_EQ(f.info.start, last_start) << f.info.number;
        }
    EXPECT_EQ(r.intro->page_position(), invite::page_buffer_size);
    EXPECT_EQ(r.intro->master_volume(), 0);
    EXPECT_EQ(r.machine->bios().video_mode(), 0x03);
    EXPECT_EQ(r.console.printed, "");
}

TEST(Intro, PagesWrapToTheFirstAfterTheLast) {
    IntroRun r;
    write_file(r.dir.path() / "KALV.MTM", read_file(kalv_mtm));
    r.start(" /s1");
    std::vector<std::uint32_t> positions;
    r.display.on_frame = [&](const test_kit::ShownFrame&, const pc::Vga&) {
        // Stores a position only when it changes, so a page shown for hundreds of frames gives one
        // entry.
        if (positions.empty() || positions.back() != r.intro->page_position())
            positions.push_back(r.intro->page_position());
        if (positions.size() == 14) throw pc::HostStop{0};
    };
    r.run(100000);
    std::vector<std::uint32_t> expected = {0};
    // The position is the offset just past the page in the buffer: 360 for the first page, 3960
    // for the eleventh. Then comes 360 again, not 0.
    for (std::uint32_t page = 1; page <= invite::assets::page_count; ++page) expected.push_back(page * 360);
    expected.push_back(360);
    expected.push_back(720);
    EXPECT_EQ(positions, expected);
    const auto pages = invite::assets::text_pages();
    // The run stopped at position 720, so the buffer has to hold the second page, bytes 360 to
    // 719.
    EXPECT_TRUE(std::equal(pages.begin() + 360, pages.begin() + 720, r.intro->page_buffer().begin()));
}

TEST(Intro, EscInTheMenuEndsBeforeAnythingIsInstalled) {
    IntroRun r;
    r.console.type(0x1B, 0x01);
    r.start("");
    r.run(60);
    EXPECT_TRUE(r.exited);
    // The text ends at the prompt: ESC is not echoed and no credits follow.
    EXPECT_TRUE(r.console.printed.ends_with("ESC) Aborta\r\n> "));
    // Mode 3 is the square-wave mode that the PC BIOS sets for the timer, so the chip has not been
    // reprogrammed.
    EXPECT_EQ(r.machine->pit().mode(), 3);
    EXPECT_FALSE(r.intro->timer().installed());
}

}  // namespace
