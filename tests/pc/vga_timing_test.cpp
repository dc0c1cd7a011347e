// Input status #1 over a frame, the retrace times and the latching of the
// start address at the start of each vertical retrace.
#include <gtest/gtest.h>

#include <vector>

#include "pc/machine.h"
#include "recording_display.h"
#include "register_writers.h"

namespace {

constexpr std::uint64_t frame_dots = std::uint64_t{pc::VgaCrtc::dots_per_line} * pc::VgaCrtc::lines_per_frame;

TEST(VgaTiming, InputStatusBitsOverOneWholeFrame) {
    pc::Clock clock;
    pc::Vga vga(clock);
    // Every dot of the second frame: bit 3 exactly in lines 412 and 413, bit 0
    // in horizontal blanking and from line 400 on, nothing else.
    int retrace_lines_seen = 0;
    for (std::uint64_t dot = 0; dot < frame_dots; ++dot) {
        const std::uint8_t v = vga.input_status_1(pc::time_of_tick(frame_dots + dot, pc::VgaCrtc::dot_clock_hz));
        const std::uint64_t line = dot / 800, column = dot % 800;
        const bool retrace = line == 412 || line == 413;
        const bool not_drawing = line >= 400 || column >= 640;
        ASSERT_EQ(v, (retrace ? 0x08 : 0) | (not_drawing ? 0x01 : 0)) << "line " << line << " dot " << column;
        if (retrace && column == 0) ++retrace_lines_seen;
    }
    EXPECT_EQ(retrace_lines_seen, 2);
}

TEST(VgaTiming, RetracesComeAt70086FramesASecond) {
    pc::Clock clock;
    pc::Vga vga(clock);
    const pc::Picoseconds first = vga.next_retrace_start(0);
    EXPECT_EQ(vga.input_status_1(first) & 0x08, 0x08);
    EXPECT_EQ(vga.input_status_1(first - 1) & 0x08, 0);
    pc::Picoseconds t = first;
    for (int i = 0; i < 700; ++i) t = vga.next_retrace_start(t);
    EXPECT_NEAR(700.0 * pc::ps_per_second / static_cast<double>(t - first), 70.086, 0.0005);
}

TEST(VgaTiming, ReadingInputStatusResetsTheAttributeFlipFlop) {
    pc::Clock clock;
    pc::Vga vga(clock);
    vga.port_out(0x3C0, 0x31);  // index 11h, palette access bit set
    vga.port_in(0x3DA);
    vga.port_out(0x3C0, 0x32);  // an index again, not the data of 11h
    vga.port_out(0x3C0, 0x09);
    EXPECT_EQ(vga.attribute(0x12), 0x09);
    EXPECT_EQ(vga.port_in(0x3C0), 0x32);
}

using test_kit::RecordingDisplay;
using test_kit::set_start_address;

TEST(VgaTiming, AFrameShowsTheStartAddressLatchedAtTheRetraceBeforeIt) {
    RecordingDisplay display;
    pc::Machine m({}, &display);
    const auto idle_until_frames = [&](std::size_t n) { display.idle_until_frames(m, n); };
    set_start_address(m, 0x3E80);  // during frame 0: taken at its retrace, shown by frame 1
    idle_until_frames(1);
    set_start_address(m, 0x7D00);  // during frame 1
    set_start_address(m, 0x1F40);  // a later write in the same frame wins
    idle_until_frames(3);          // frame 2 shows it; nothing written during frame 2
    ASSERT_EQ(display.frames.size(), 3u);
    const std::uint16_t shown[] = {0x0000, 0x3E80, 0x1F40};
    const std::uint16_t latched[] = {0x3E80, 0x1F40, 0x1F40};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(display.frames[i].info.start, shown[i]) << "frame " << i;
        EXPECT_EQ(display.frames[i].latched_start, latched[i]) << "frame " << i;
        // Announced at the first dot of line 412.
        const pc::Picoseconds at = pc::time_of_tick(i * frame_dots + 412 * 800, pc::VgaCrtc::dot_clock_hz);
        EXPECT_EQ(display.frames[i].info.time_us, at / pc::ps_per_us);
    }
}

TEST(VgaTiming, AWriteDuringTheRetraceWaitsForTheNextOne) {
    RecordingDisplay display;
    pc::Machine m({}, &display);
    while (display.frames.empty()) m.idle();
    ASSERT_EQ(m.in8(0x3DA) & 0x08, 0x08);  // still in the retrace that just latched
    set_start_address(m, 0x4B00);
    while (display.frames.size() < 3) m.idle();
    EXPECT_EQ(display.frames[1].info.start, 0x0000);
    EXPECT_EQ(display.frames[2].info.start, 0x4B00);
}

}  // namespace
