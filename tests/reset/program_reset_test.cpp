// A machine that ran a program and was reset runs the next program exactly
// as a new machine does: the same trace line for every frame (picture CRC
// and DAC included), the same sound blocks at the same times, the same port
// accesses at the same virtual times. Each case leaves the machine in a
// different state before the reset: a program ended by the host mid-run,
// with its sound card playing or its file open, or one that ended itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "advert/advert.h"
#include "host/outputs/trace_writer.h"
#include "invite/sequence/intro.h"
#include "pc/bios_teletype.h"
#include "pc/exit.h"
#include "pc/machine.h"
#include "pc/scan_codes.h"

namespace {

constexpr std::uint8_t esc = 0x01;

// One run: the program, its DOS command tail (the intro's), how many frames
// the host lets it show, and the frame at which ESC is pressed (0: none).
struct ProgramRun {
    std::string program;
    std::string tail;
    std::uint64_t frames = 0;
    std::uint64_t esc_at = 0;
};

// What a run showed and played, and every port access with its time.
struct Seen {
    std::vector<std::string> trace;
    std::vector<std::int16_t> sound;
    std::vector<std::uint64_t> sound_times;
    std::vector<pc::PortAccess> ports;
};

// The host's side of the machine, rewired for each run: frames become trace
// lines, the run stops after its frames, ESC arrives at its frame.
class Outside final : public pc::DisplaySink, public pc::AudioSink, public pc::KeySource {
public:
    void start(const ProgramRun& run) {
        run_ = run;
        seen = {};
    }
    void frame_shown(const pc::FrameInfo& info, const pc::Vga& vga) override {
        pc::Picture picture;
        vga.scan_out(info.start, picture);
        seen.trace.push_back(host::trace_line(info, picture, vga.dac(), std::nullopt));
        if (info.number + 1 >= run_.frames) throw pc::HostStop{0};
    }
    void samples(const pc::AudioFormat&, std::span<const std::int16_t> interleaved, std::uint64_t time_us) override {
        seen.sound.insert(seen.sound.end(), interleaved.begin(), interleaved.end());
        seen.sound_times.push_back(time_us);
    }
    void after_frame(std::uint64_t frame, pc::KeyQueue& keys) override {
        if (run_.esc_at != 0 && frame == run_.esc_at) {
            keys.scan_code(esc);
            keys.scan_code(pc::break_code(esc));
        }
    }
    pc::KeyWait key_wanted(pc::KeyQueue&) override { return pc::KeyWait::keys_later; }

    Seen seen;

private:
    ProgramRun run_;
};

pc::MachineConfig config() { return {.extended_kb = 16384, .dos_directory = INVITE_DATA_DIR}; }

// Runs one program on `machine` as the host starts it: the screen cleared in
// mode 03h, DOS writing on it.
Seen run_on(pc::Machine& machine, Outside& outside, const ProgramRun& run) {
    outside.start(run);
    pc::BiosTeletype teletype(machine);
    machine.set_console(&teletype);
    machine.set_key_source(&outside);
    machine.bus().start_recording();
    try {
        pc::Registers r;
        r.eax = 0x0003;
        machine.int86(0x10, r);
        if (run.program == "invite") {
            invite::Intro intro(machine, run.tail);
            intro.run();
        } else {
            advert::Advert advert;
            advert.run(machine);
        }
    } catch (const pc::ProgramExit&) {
    } catch (const pc::HostStop&) {}
    machine.set_console(nullptr);
    machine.bus().stop_recording();
    outside.seen.ports = machine.bus().recorded();
    return outside.seen;
}

void expect_same(const Seen& after_reset, const Seen& fresh) {
    ASSERT_FALSE(fresh.trace.empty());
    EXPECT_EQ(after_reset.trace, fresh.trace);
    EXPECT_EQ(after_reset.sound, fresh.sound);
    EXPECT_EQ(after_reset.sound_times, fresh.sound_times);
    EXPECT_EQ(after_reset.ports.size(), fresh.ports.size());
    EXPECT_TRUE(after_reset.ports == fresh.ports);
}

struct Case {
    const char* name;
    std::vector<ProgramRun> before;  // runs on the machine before the reset
    ProgramRun after;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class ProgramAfterReset : public testing::TestWithParam<Case> {};

TEST_P(ProgramAfterReset, RunsAsOnANewMachine) {
    const Case& c = GetParam();
    Outside outside;
    pc::Machine used(config(), &outside, nullptr, &outside);
    for (const ProgramRun& run : c.before) {
        run_on(used, outside, run);
        used.reset();
    }
    const Seen after_reset = run_on(used, outside, c.after);

    Outside fresh_outside;
    pc::Machine fresh(config(), &fresh_outside, nullptr, &fresh_outside);
    expect_same(after_reset, run_on(fresh, fresh_outside, c.after));
}

// The intro's music plays from frame 60 or so; the advert's frames change
// all the way. Stopped runs leave the card playing, the module loaded, the
// timer and keyboard handlers hooked, and the screen in mode 13h.
INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramAfterReset,
    testing::Values(
        Case{"advert_after_the_intro_playing", {{"invite", " /s2333", 400, 0}}, {"advert", "", 500, 0}},
        Case{"intro_after_the_advert", {{"advert", "", 700, 0}}, {"invite", " /s317", 500, 0}},
        Case{"intro_after_the_intro_ended_by_esc", {{"invite", " /s2611", 900, 200}}, {"invite", " /s2611", 400, 0}},
        Case{"intro_after_three_runs",
             {{"invite", " /s317", 300, 0}, {"advert", "", 300, 250}, {"invite", " /s1", 250, 0}},
             {"invite", " /s2333", 450, 0}},
        Case{"advert_after_the_advert_ended_by_esc", {{"advert", "", 800, 400}}, {"advert", "", 600, 300}}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
