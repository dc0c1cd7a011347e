#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "invite/extender/extender.h"
#include "invite/frame/frame_timer.h"
#include "pc/bios.h"

namespace {

using invite::Extender;
using invite::FrameTimer;

constexpr double frame_ticks = 1193182.0 / (25175000.0 / (800.0 * 449.0));  // PIT ticks a frame

struct TimerFixture : ::testing::Test {
    pc::Machine m;
    Extender ext{m, ""};
    FrameTimer timer{m, ext};

    // Runs the CPU busily (port reads, as a program loop would) until `pred`.
    template <class Pred>
    void busy_until(Pred pred) {
        while (!pred()) m.in8(0x80);
    }

    // Ticks from the nearest retrace start to t (negative: before it).
    double ticks_from_retrace_start(pc::Picoseconds t) const {
        const pc::Picoseconds half = static_cast<pc::Picoseconds>(frame_ticks / 2 / pc::Pit::input_hz * 1e12);
        const pc::Picoseconds start = m.vga().next_retrace_start(t - half);
        return (static_cast<double>(t) - static_cast<double>(start)) * pc::Pit::input_hz / 1e12;
    }

};

TEST_F(TimerFixture, CalibrationSetsTheReloadCountToAFrameLess192Ticks) {
    EXPECT_EQ(timer.reload_count(), FrameTimer::initial_reload_count);
    timer.install();
    EXPECT_NEAR(timer.reload_count(), frame_ticks - 192, 3);  // about 16832
    EXPECT_TRUE(m.interrupt_flag());  // the state before Install is back
    EXPECT_EQ(m.pit().mode(), 0);
    EXPECT_EQ(m.pit().reload(), timer.reload_count());
}

TEST_F(TimerFixture, InterruptsConvergeOnTheRetraceStartAndCountEachFrameOnce) {
    timer.install();
    std::vector<pc::Picoseconds> irq_times;
    const pc::IrqHandler handler = m.protected_mode_irq_handler(0);
    m.set_protected_mode_irq_handler(0, [&] {
        irq_times.push_back(m.now());
        handler();
    });
    // The first interrupt comes before the retrace, each early one a tick
    // later than the last, until they sit at the retrace start.
    while (irq_times.size() < 400) timer.wait_for_next_frame();
    EXPECT_LT(ticks_from_retrace_start(irq_times[0]), -100);
    EXPECT_GT(ticks_from_retrace_start(irq_times[0]), -192);
    for (std::size_t i = 300; i < irq_times.size(); ++i)
        EXPECT_NEAR(ticks_from_retrace_start(irq_times[i]), 0, 10) << "interrupt " << i;

    // From then on, sampled in the middle of each frame, the counter has
    // moved exactly once since the last sample.
    std::vector<std::uint32_t> samples;
    const pc::Picoseconds frame = static_cast<pc::Picoseconds>(frame_ticks / pc::Pit::input_hz * 1e12);
    pc::Machine::EventId sampler = -1;
    sampler = m.add_event([&] {
        samples.push_back(timer.frame_counter());
        m.arm(sampler, m.now() + frame);
    });
    m.arm(sampler, m.vga().next_retrace_start(m.now()) + frame / 2);
    while (samples.size() < 10001) timer.wait_for_next_frame();
    for (std::size_t i = 1; i < samples.size(); ++i) ASSERT_EQ(samples[i] - samples[i - 1], 1u) << "frame " << i;
    for (std::size_t i = 300; i < irq_times.size(); ++i)
        ASSERT_NEAR(ticks_from_retrace_start(irq_times[i]), 0, 10) << "interrupt " << i;
}

TEST_F(TimerFixture, ALateCallerGetsNoFramesMadeUp) {
    timer.install();
    timer.wait_for_next_frame();
    const std::uint32_t start = timer.frame_counter();
    busy_until([&] { return timer.frame_counter() == start + 3; });
    const pc::Picoseconds before = m.now();
    timer.wait_for_next_frame();  // frames went by: returns at once
    EXPECT_EQ(m.now(), before);
    timer.wait_for_next_frame();  // and the next one waits for a fresh frame
    EXPECT_EQ(timer.frame_counter(), start + 4);
}

TEST_F(TimerFixture, ExactlyTwoHundredFiftySixFramesLookLikeNone) {
    timer.install();
    timer.wait_for_next_frame();
    const std::uint32_t start = timer.frame_counter();
    busy_until([&] { return timer.frame_counter() == start + 256; });
    timer.wait_for_next_frame();
    EXPECT_EQ(timer.frame_counter(), start + 257);
}

TEST_F(TimerFixture, ResynchronisingMakesTheNextWaitLastForAFreshFrame) {
    timer.install();
    timer.wait_for_next_frame();
    const std::uint32_t start = timer.frame_counter();
    busy_until([&] { return timer.frame_counter() == start + 1; });
    timer.resynchronise_frame_wait();
    timer.wait_for_next_frame();
    EXPECT_EQ(timer.frame_counter(), start + 2);
}

TEST_F(TimerFixture, RemoveGivesBackTheStandardRateAndTheBiosClockLosesTheTime) {
    // Whatever channel 0 ran at before.
    m.out8(0x43, 0x34);
    m.out8(0x40, 0x00);
    m.out8(0x40, 0x10);
    const pc::FarPointer bios_tick = m.real_mode_vector(0x08);
    const std::uint32_t ticks_before = m.read32(pc::Bios::tick_count_address);
    timer.install();
    EXPECT_NE(m.real_mode_vector(0x08), bios_tick);
    for (int i = 0; i < 140; ++i) timer.wait_for_next_frame();  // two seconds
    timer.remove();
    EXPECT_EQ(m.pit().mode(), 3);
    EXPECT_EQ(m.pit().reload(), 65536u);
    EXPECT_EQ(m.real_mode_vector(0x08), bios_tick);
    EXPECT_EQ(m.read32(pc::Bios::tick_count_address), ticks_before);
    // IRQ 0 reaches the BIOS tick again, 18.2 times a second.
    const std::uint32_t counter = timer.frame_counter();
    const pc::Picoseconds t0 = m.now();
    while (m.now() < t0 + pc::ps_per_second) m.idle();
    EXPECT_NEAR(m.read32(pc::Bios::tick_count_address) - ticks_before, 18, 1);
    EXPECT_EQ(timer.frame_counter(), counter);
}

TEST_F(TimerFixture, AnInterruptDuringADosCallIsTakenInRealModeOnTheSameReloadCount) {
    timer.install();
    int protected_mode_calls = 0;
    const pc::IrqHandler handler = m.protected_mode_irq_handler(0);
    m.set_protected_mode_irq_handler(0, [&] {
        ++protected_mode_calls;
        handler();
    });
    const std::uint16_t reload_before = timer.reload_count();
    const std::uint32_t counter_before = timer.frame_counter();
    // 100 ms of DOS character output through the extender.
    invite::RegisterBlock regs(ext, ext.reserve_static(invite::RegisterBlock::size));
    const pc::Picoseconds t0 = m.now();
    while (m.now() < t0 + 100 * 1000 * pc::ps_per_us) {
        regs.set_ax(0x0200);
        regs.set_dx('.');
        ext.real_mode_interrupt(0x21, regs.offset());
    }
    const std::uint32_t frames = timer.frame_counter() - counter_before;
    EXPECT_EQ(protected_mode_calls, 0);
    EXPECT_GE(frames, 6u);
    EXPECT_LE(frames, 8u);
    // Every one of them came early, so each lengthened the shared count by one.
    EXPECT_EQ(timer.reload_count(), reload_before + frames);
}

}  // namespace
