/*
 * Checks that an idling machine shows its frames in order and on time, that the DOS terminate call
 * leaves int86 as an exception carrying the return code, and that a 16-bit port write is recorded
 * as one access.
 */
#include <gtest/gtest.h>

#include "pc/machine.h"
#include "recording_display.h"

namespace {

TEST(Machine, IdleReachesTheRetracesInOrder) {
    test_kit::RecordingDisplay display;
    pc::Machine m({}, &display);
    // Frames count from 0, so 71 of them are needed before frames[70] exists.
    display.idle_until_frames(m, 71);
    // 70.086 frames a second: frame 70 is shown just under one second in.
    EXPECT_NEAR(static_cast<double>(display.frames[70].info.time_us), 70 * 14268.12 + 412 * 31.778, 2);
    for (std::size_t i = 0; i < display.frames.size(); ++i) EXPECT_EQ(display.frames[i].info.number, i);
}

TEST(Machine, DosTerminateUnwindsWithTheReturnCode) {
    pc::Machine m;
    pc::Registers r;
    r.set_ax(0x4C18);
    try {
        m.int86(0x21, r);
        FAIL() << "no exit";
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.return_code, 0x18);
    }
}

TEST(Machine, SixteenBitOutWritesIndexThenData) {
    pc::Machine m;
    m.bus().start_recording();
    m.out16(0x3C4, 0x0F02);
    ASSERT_EQ(m.bus().recorded().size(), 1u);
    EXPECT_EQ(m.bus().recorded()[0].value, 0x0F02);
    EXPECT_EQ(m.bus().recorded()[0].width, 16);
}

}  // namespace
