// The 8253 channel 0 as the programs drive it: one-shot counts in mode 0,
// the BIOS's square wave in mode 3, and unlatched reads of the running count.
#include <gtest/gtest.h>

#include <vector>

#include "pc/machine.h"

namespace {

using pc::Pit;

// A machine whose IRQ 0 handler notes the time of every interrupt.
struct Timer {
    Timer() {
        m.set_cpu_mode(pc::CpuMode::protected_mode);
        m.set_protected_mode_irq_handler(0, [this] {
            irqs.push_back(m.now());
            m.out8(0x20, 0x20);
        });
    }
    // Writes a control word and a 16-bit count; returns the time the count's
    // high byte reached the timer.
    pc::Picoseconds program(std::uint8_t control, std::uint16_t count) {
        m.out8(0x43, control);
        return load(count);
    }
    pc::Picoseconds load(std::uint16_t count) {
        m.out8(0x40, static_cast<std::uint8_t>(count));
        // Taken between the two writes, because the count starts with the high byte and that write
        // then costs time itself.
        const pc::Picoseconds t = m.now();
        m.out8(0x40, static_cast<std::uint8_t>(count >> 8));
        return t;
    }
    void run_until(pc::Picoseconds t) {
        while (m.now() < t) m.idle();
    }
    // Counts whole timer ticks from the one t falls in and converts only the sum to time, so the
    // rounding does not add up over many ticks.
    static pc::Picoseconds tick_after(pc::Picoseconds t, std::uint64_t ticks) {
        return pc::time_of_tick(pc::ticks_at(t, Pit::input_hz) + ticks, Pit::input_hz);
    }

    pc::Machine m;
    std::vector<pc::Picoseconds> irqs;
};

TEST(Pit, ModeZeroInterruptsOnceExactlyCountTicksLater) {
    Timer timer;
    const pc::Picoseconds loaded = timer.program(0x30, 0x4100);
    // 0x4100 is 16640 ticks, about 14 ms; a quarter of a second is long enough to show a repeat.
    timer.run_until(loaded + pc::ps_per_second / 4);
    ASSERT_EQ(timer.irqs.size(), 1u) << "mode 0 is a one-shot";
    EXPECT_EQ(timer.irqs[0], Timer::tick_after(loaded, 0x4100));
}

TEST(Pit, ANewCountRestartsTheOneShot) {
    Timer timer;
    const pc::Picoseconds first = timer.program(0x30, 1000);
    timer.m.spend(pc::time_of_tick(600, Pit::input_hz));
    const pc::Picoseconds second = timer.load(1000);
    // The first count must still be running here, with some 600 of its 1000 ticks gone, or its own
    // interrupt would be logged too.
    ASSERT_LT(second, Timer::tick_after(first, 1000));
    timer.run_until(second + pc::ps_per_second / 10);
    ASSERT_EQ(timer.irqs.size(), 1u);
    EXPECT_EQ(timer.irqs[0], Timer::tick_after(second, 1000));
}

TEST(Pit, TheLowByteHoldsTheCountUntilTheHighByteFollows) {
    Timer timer;
    const pc::Picoseconds loaded = timer.program(0x30, 100);
    // 100 ticks last about 84 us, so the old count would run out well within the 10 ms if this
    // byte did not stop it.
    timer.m.out8(0x40, 0x50);                           // before the count runs out...
    timer.run_until(loaded + pc::ps_per_second / 100);  // ...and long after
    EXPECT_TRUE(timer.irqs.empty());
    const pc::Picoseconds t = timer.m.now();
    timer.m.out8(0x40, 0x00);
    timer.run_until(t + pc::ps_per_second / 100);
    ASSERT_EQ(timer.irqs.size(), 1u);
    // Low byte 50 and high byte 00 make 80 ticks, counted from the high byte's arrival.
    EXPECT_EQ(timer.irqs[0], Timer::tick_after(t, 0x50));
}

TEST(Pit, UnlatchedReadsGiveTheRunningCountLowThenHigh) {
    Timer timer;
    const pc::Picoseconds loaded = timer.program(0x30, 0);  // 65536: runs for 55 ms
    timer.m.spend(5000 * pc::ps_per_us);
    const std::uint64_t start = pc::ticks_at(loaded, Pit::input_hz);
    const pc::Picoseconds t_low = timer.m.now();
    const std::uint8_t low = timer.m.in8(0x40);
    const pc::Picoseconds t_high = timer.m.now();
    const std::uint8_t high = timer.m.in8(0x40);
    // Nothing holds the count between the two reads, so each byte is checked against the count at
    // its own moment.
    const auto count_at = [&](pc::Picoseconds t) {
        return static_cast<std::uint16_t>(65536 - (pc::ticks_at(t, Pit::input_hz) - start));
    };
    EXPECT_EQ(low, count_at(t_low) & 0xFF);
    EXPECT_EQ(high, count_at(t_high) >> 8);
    // The frame timer's calibration: the ticks of a span are 0 - count.
    const std::uint16_t elapsed = static_cast<std::uint16_t>(0 - (low | (high << 8)));
    // 5000 us are about 5966 ticks: the count stands near 59570, and 0 - 59570 in 16 bits is 5966
    // again.
    EXPECT_NEAR(elapsed, 5000 * 1.193182, 3);
}

TEST(Pit, TheCountRunsOnThroughZeroInModeZero) {
    Timer timer;
    const pc::Picoseconds loaded = timer.program(0x30, 10);
    // Takes off the time that programming has already used. After 110 ticks the count is 10 - 110,
    // or FF9C in 16 bits; the high byte stays FF until tick 266.
    timer.m.spend(Timer::tick_after(loaded, 110) - timer.m.now());
    const std::uint64_t elapsed = pc::ticks_at(timer.m.now(), Pit::input_hz) - pc::ticks_at(loaded, Pit::input_hz);
    const std::uint8_t low = timer.m.in8(0x40);
    const std::uint8_t high = timer.m.in8(0x40);
    EXPECT_GE(elapsed, 110u);
    EXPECT_EQ(low, (10 - elapsed) & 0xFF);
    EXPECT_EQ(high, 0xFF);
    EXPECT_EQ(timer.irqs.size(), 1u);
}

TEST(Pit, LatchedReadsHoldTheCount) {
    Timer timer;
    timer.program(0x30, 0x1234);
    timer.m.out8(0x43, 0x00);  // latch channel 0
    timer.m.spend(1000 * pc::ps_per_us);
    const std::uint16_t latched = static_cast<std::uint16_t>(timer.m.in8(0x40) | (timer.m.in8(0x40) << 8));
    // The margin of 3 is for the ticks between load and latch; the 1000 us spent after the latch
    // must not show.
    EXPECT_GE(latched, 0x1234 - 3);
    EXPECT_LE(latched, 0x1234);
    const std::uint16_t running = static_cast<std::uint16_t>(timer.m.in8(0x40) | (timer.m.in8(0x40) << 8));
    // 1000 us are about 1193 ticks, so a running count is clearly below the latched one.
    EXPECT_LT(running, latched - 1000);
}

TEST(Pit, ModeThreeWithCountZeroIsTheBiosRate) {
    Timer timer;
    const pc::Picoseconds loaded = timer.program(0x36, 0);
    timer.run_until(loaded + pc::ps_per_second);
    ASSERT_EQ(timer.irqs.size(), 18u);  // 18.2 Hz
    // Each interrupt is measured from the load and not from the one before, so a slow drift would
    // show.
    for (std::size_t k = 0; k < timer.irqs.size(); ++k)
        EXPECT_EQ(timer.irqs[k], Timer::tick_after(loaded, 65536 * (k + 1)));
    EXPECT_EQ(timer.m.pit().mode(), 3);
    EXPECT_EQ(timer.m.pit().reload(), 65536u);
}

TEST(Pit, AControlWordStopsTheChannel) {
    Timer timer;
    timer.program(0x36, 1000);
    timer.m.out8(0x43, 0x30);
    // Left running, mode 3 would interrupt about 119 times in this tenth of a second; no count
    // follows the new control word, so nothing starts.
    timer.run_until(timer.m.now() + pc::ps_per_second / 10);
    EXPECT_TRUE(timer.irqs.empty());
}

}  // namespace
