#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "invite/extender/extender.h"
#include "invite/services/frame_timer.h"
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
    EXPECT_TRUE(m.interrupt_flag());                          // the state before Install is back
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
    m.bus().start_recording();
    timer.remove();
    m.bus().stop_recording();
    const std::vector<pc::PortAccess>& log = m.bus().recorded();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], (pc::PortAccess{log[0].time, 0x43, 0x36, 8, true}));
    EXPECT_EQ(log[1], (pc::PortAccess{log[1].time, 0x40, 0x00, 8, true}));
    EXPECT_EQ(log[2], (pc::PortAccess{log[2].time, 0x40, 0x00, 8, true}));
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

namespace {

// The timer's port accesses, without the polls of input status #1.
std::vector<pc::PortAccess> timer_accesses(const std::vector<pc::PortAccess>& log) {
    std::vector<pc::PortAccess> out;
    for (const pc::PortAccess& a : log)
        if (a.port != 0x3DA) out.push_back(a);
    return out;
}

TEST_F(TimerFixture, InstallProgramsChannelZeroAndArmsItAtTheEndOfARetrace) {
    m.bus().start_recording();
    timer.install();
    m.bus().stop_recording();
    const std::vector<pc::PortAccess> log = timer_accesses(m.bus().recorded());
    const std::uint16_t reload = timer.reload_count();
    ASSERT_EQ(log.size(), 10u);
    const std::vector<std::pair<std::uint16_t, int>> expected = {
        {0x43, 0x30},
        {0x40, 0x00},
        {0x40, 0x41},  // mode 0, count 4100h
        {0x43, 0x30},
        {0x40, 0x00},
        {0x40, 0x00},  // calibration: from 65536 at a retrace start
        {0x40, -1},
        {0x40, -1},  // the count left one frame later
        {0x40, reload & 0xFF},
        {0x40, reload >> 8},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(log[i].port, expected[i].first) << "access " << i;
        EXPECT_EQ(log[i].write, expected[i].second >= 0) << "access " << i;
        if (expected[i].second >= 0) {
            EXPECT_EQ(log[i].value, expected[i].second) << "access " << i;
        }
    }
    // The count left R gives the reload count (0 - R) - C0h.
    const std::uint16_t remaining = static_cast<std::uint16_t>(log[6].value | (log[7].value << 8));
    EXPECT_EQ(reload, static_cast<std::uint16_t>(0 - remaining - 0xC0));
    // The 65536 count starts as a retrace starts; the reload count goes in as the next one ends.
    const pc::Picoseconds port_access = 2 * pc::ps_per_us;
    const pc::Picoseconds start = m.vga().next_retrace_start(log[4].time - port_access);
    EXPECT_LE(log[4].time - start, port_access);
    const pc::Picoseconds next_start = m.vga().next_retrace_start(log[4].time);
    EXPECT_LE(log[6].time - next_start, port_access);
    const pc::Picoseconds retrace_length = static_cast<pc::Picoseconds>(2 * 800 / 25.175e6 * 1e12);
    EXPECT_NEAR(static_cast<double>(log[8].time - next_start), static_cast<double>(retrace_length),
                static_cast<double>(port_access));
}

TEST_F(TimerFixture, AnInterruptInsideTheRetraceReArmsAtOnceAndShortensTheCountBySeven) {
    timer.install();
    // Each handler's accesses, with the reload count before it and the
    // counter as its increment found it.
    struct Call {
        std::uint16_t reload_before;
        std::vector<pc::PortAccess> log;
        std::uint32_t counter_before;
    };
    std::vector<Call> calls;
    const pc::IrqHandler handler = m.protected_mode_irq_handler(0);
    m.set_protected_mode_irq_handler(0, [&] {
        calls.push_back({timer.reload_count(), {}, timer.frame_counter()});
        m.bus().start_recording();
        handler();
        m.bus().stop_recording();
        calls.back().log = m.bus().recorded();
    });
    while (calls.size() < 400) timer.wait_for_next_frame();
    int late = 0, early = 0;
    for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
        const Call& c = calls[i];
        ASSERT_GE(c.log.size(), 4u);
        // The status read comes first, and it decides the adjustment.
        EXPECT_EQ(c.log[0].port, 0x3DA);
        EXPECT_FALSE(c.log[0].write);
        const bool in_retrace = c.log[0].value & 0x08;
        const std::uint16_t reload = calls[i + 1].reload_before;
        EXPECT_EQ(reload, static_cast<std::uint16_t>(c.reload_before + (in_retrace ? -7 : 1))) << "interrupt " << i;
        // Then the re-arming, low byte then high byte, and the end of interrupt.
        const std::vector<pc::PortAccess> tail = timer_accesses(c.log);
        ASSERT_EQ(tail.size(), 3u) << "interrupt " << i;
        EXPECT_EQ(tail[0].port, 0x40);
        EXPECT_EQ(tail[0].value, reload & 0xFF);
        EXPECT_EQ(tail[1].port, 0x40);
        EXPECT_EQ(tail[1].value, reload >> 8);
        EXPECT_EQ(tail[2].port, 0x20);
        EXPECT_EQ(tail[2].value, 0x20);
        if (in_retrace) {
            ++late;
            // A late interrupt waits for nothing: every status read sees the retrace.
            for (const pc::PortAccess& a : c.log)
                if (a.port == 0x3DA) {
                    EXPECT_TRUE(a.value & 0x08) << "interrupt " << i;
                }
        } else {
            ++early;
        }
        EXPECT_EQ(calls[i + 1].counter_before, c.counter_before + 1);
    }
    EXPECT_GT(late, 10);
    EXPECT_GT(early, 100);
}

}  // namespace
