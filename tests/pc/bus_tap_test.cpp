// The tap on the bus: it changes nothing the machine does, places each
// access where the beam was, cuts its record at each retrace, and accounts
// for every picosecond of a frame.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "pc/bios.h"
#include "pc/machine.h"
#include "pc/ports.h"

namespace {

using pc::port::input_status_1;
constexpr std::uint8_t display_disabled = pc::VgaCrtc::display_disabled, retrace = pc::VgaCrtc::vertical_retrace;

// Polls, idles and interrupts of every kind the programs make, with the BIOS
// timer at about 2.4 kHz so that its interrupts land inside the polls.
struct Workout {
    std::vector<std::uint8_t> answers;
    std::vector<pc::Picoseconds> times;
    std::uint32_t ticks = 0;
    std::uint64_t frames = 0;
};

Workout work_out(pc::Machine& m) {
    m.out8(pc::port::pit_mode_command, 0x34);
    m.out8(pc::port::pit_channel_0, 0xF4);
    m.out8(pc::port::pit_channel_0, 0x01);
    Workout w;
    for (int k = 0; k < 400; ++k) {
        m.spend(static_cast<pc::Picoseconds>(k) * 3'571'129);
        w.answers.push_back(m.in8_while(input_status_1, k % 2 ? retrace : display_disabled, k % 3 ? 0 : retrace));
        if (k % 7 == 0) m.idle();
        m.out16(pc::port::sequencer_address, 0x0F02);
        w.times.push_back(m.now());
    }
    w.ticks = m.read32(0x46C);
    w.frames = m.frames_shown();
    return w;
}

TEST(BusTap, ChangesNothingTheMachineDoes) {
    pc::Machine bare, tapped;
    pc::BusTap tap;
    tapped.attach_tap(&tap);
    const Workout a = work_out(bare), b = work_out(tapped);
    EXPECT_EQ(b.answers, a.answers);
    EXPECT_EQ(b.times, a.times);
    EXPECT_EQ(b.ticks, a.ticks);
    EXPECT_EQ(b.frames, a.frames);
    EXPECT_GT(a.frames, 20u);
    EXPECT_EQ(tap.frames_closed(), a.frames);
}

// The record of each frame: its accesses in time order within it, the
// reads of its polls those the loop made, and its time spent in full.
TEST(BusTap, KeepsEachFrameWholeAndInOrder) {
    struct Frames final : pc::DisplaySink {
        const pc::BusTap* tap = nullptr;
        std::vector<pc::TapFrame> seen;
        void frame_shown(const pc::FrameInfo&, const pc::Vga&) override { seen.push_back(tap->last_frame()); }
    } frames;
    // The same workout once with the recorder (every read made one by one) and once without.
    std::uint64_t reads_with_tap = 0, reads_recorded = 0;
    for (const bool record : {true, false}) {
        pc::Machine m({}, &frames);
        pc::BusTap tap;
        frames.tap = &tap;
        frames.seen.clear();
        m.attach_tap(&tap);
        if (record) m.bus().start_recording();
        work_out(m);
        if (record) {
            for (const pc::PortAccess& a : m.bus().recorded()) reads_recorded += a.port == input_status_1;
        }
        pc::Picoseconds previous_end = 0;
        for (const pc::TapFrame& f : frames.seen) {
            EXPECT_EQ(f.begin, previous_end);
            previous_end = f.end;
            EXPECT_EQ(std::accumulate(f.spent.begin(), f.spent.end(), pc::Picoseconds{0}), f.end - f.begin);
            for (std::size_t i = 0; i < f.accesses.size(); ++i) {
                const pc::TappedAccess& a = f.accesses[i];
                EXPECT_GE(a.time, f.begin);
                EXPECT_LE(a.last_time, f.end);
                if (i > 0) {
                    EXPECT_GE(a.time, f.accesses[i - 1].time);
                }
                if (!record && a.poll) reads_with_tap += a.reads;
            }
            for (const pc::TappedInterrupt& t : f.interrupts) {
                EXPECT_STREQ(t.device, "timer");
                EXPECT_LE(t.taken, t.ended);
            }
        }
        if (!record)
            for (const pc::TappedAccess& a : tap.current_frame().accesses) reads_with_tap += a.poll ? a.reads : 0;
        ASSERT_GT(frames.seen.size(), 20u);
        // Polls cut by a retrace are open in one frame and continued in the next.
        int cut = 0;
        for (std::size_t k = 0; k + 1 < frames.seen.size(); ++k)
            for (const pc::TappedAccess& a : frames.seen[k].accesses)
                if (a.open) {
                    ++cut;
                    const auto& next = frames.seen[k + 1].accesses;
                    EXPECT_TRUE(std::any_of(next.begin(), next.end(), [](const auto& b) { return b.continued; }));
                }
        EXPECT_GT(cut, 0);
    }
    // The polls' reads, counted at once where the machine skips them, are
    // those it makes one by one.
    EXPECT_GT(reads_with_tap, 10'000u);
    EXPECT_EQ(reads_with_tap, reads_recorded);
}

// Waits for the start of scan line `line` by counting display-enable edges
// from the end of a retrace, then writes the DAC's write index.
void write_at_line(pc::Machine& m, int line) {
    m.in8_while(input_status_1, retrace, 0);
    m.in8_while(input_status_1, retrace, retrace);
    m.in8_while(input_status_1, display_disabled, display_disabled);  // line 0 begins to draw
    for (int l = 0; l < line && l < pc::VgaCrtc::visible_lines; ++l) {
        m.in8_while(input_status_1, display_disabled, 0);
        if (l + 1 < pc::VgaCrtc::visible_lines) m.in8_while(input_status_1, display_disabled, display_disabled);
    }
    if (line >= pc::VgaCrtc::retrace_first_line) m.in8_while(input_status_1, retrace, 0);
    m.out8(pc::port::dac_write_address, 0x2A);
}

TEST(BusTap, PlacesAWriteWhereTheBeamWas) {
    // The read that sees the line begin comes less than one access (25.175
    // dots) after the edge; the write, one access after the read.
    constexpr int first_dot = 25, last_dot = 51;
    for (const int line : {0, 1, 100, 399, pc::VgaCrtc::retrace_first_line}) {
        pc::Machine m;
        pc::BusTap tap;
        m.attach_tap(&tap);
        write_at_line(m, line);
        const pc::TappedAccess& write = tap.current_frame().accesses.back();
        ASSERT_TRUE(write.write);
        ASSERT_EQ(write.port, pc::port::dac_write_address);
        const pc::BeamPlace place = pc::VgaCrtc::beam_at(write.time);
        EXPECT_EQ(place.line, line);
        EXPECT_GE(place.dot, first_dot) << "line " << line;
        EXPECT_LE(place.dot, last_dot) << "line " << line;
    }
}

// Halted, the CPU idles; in the BIOS's key wait it waits for a key; in a
// handler it serves an interrupt; in a loop on 3DAh it polls.
TEST(BusTap, SaysWhereTheTimeWent) {
    struct Frames final : pc::DisplaySink {
        const pc::BusTap* tap = nullptr;
        std::vector<pc::TapFrame> seen;
        void frame_shown(const pc::FrameInfo&, const pc::Vga&) override { seen.push_back(tap->last_frame()); }
    } frames;
    struct Later final : pc::KeySource {
        pc::KeyWait key_wanted(pc::KeyQueue& q) override {
            if (++asked < 3) return pc::KeyWait::keys_later;
            q.keystroke({'a', 0x1E});
            return pc::KeyWait::keys_later;
        }
        int asked = 0;
    } keys;
    pc::Machine m({}, &frames);
    pc::BusTap tap;
    frames.tap = &tap;
    m.attach_tap(&tap);
    m.set_key_source(&keys);
    m.out8(pc::port::pic1_data, 0x01);  // the BIOS timer stays out of the way
    m.idle();                           // halted from the start to the first retrace: nothing else wakes it
    m.in8_while(input_status_1, retrace, retrace);
    m.in8_while(input_status_1, retrace, 0);  // polls a whole frame to the next retrace
    pc::Registers r;
    r.set_ax(0x0000);
    m.int86(0x16, r);                         // waits two events for the key
    m.in8_while(input_status_1, retrace, 0);  // closes the frame of the key wait
    ASSERT_GE(frames.seen.size(), 3u);
    const auto share = [](const pc::TapFrame& f, pc::TapActivity a) {
        return static_cast<double>(f.spent_on(a)) / static_cast<double>(f.end - f.begin);
    };
    EXPECT_GT(share(frames.seen[0], pc::TapActivity::idle), 0.99);
    EXPECT_GT(share(frames.seen[1], pc::TapActivity::poll), 0.99);
    double key_wait = 0;
    for (std::size_t k = 2; k < frames.seen.size(); ++k) {
        key_wait = std::max(key_wait, share(frames.seen[k], pc::TapActivity::key_wait));
        EXPECT_EQ(frames.seen[k].spent_on(pc::TapActivity::idle), 0u) << "halted inside the key wait is the key wait";
    }
    EXPECT_GT(key_wait, 0.99);
}

}  // namespace
