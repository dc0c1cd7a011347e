// The 8259 pair as the CPU sees it through the machine: priorities, masks,
// end of interrupt, nesting, and which vector table serves an IRQ.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/bios.h"
#include "pc/machine.h"

namespace {

// A protected-mode machine whose handlers log "<irq>" on entry and "/<irq>"
// on return, and send a non-specific EOI unless told not to.
struct Irqs {
    explicit Irqs(std::vector<int> lines) {
        m.set_cpu_mode(pc::CpuMode::protected_mode);
        m.out8(0x21, 0x01);  // the BIOS timer stays out of the way
        for (const int irq : lines)
            m.set_protected_mode_irq_handler(irq, [this, irq] {
                log.push_back(std::to_string(irq));
                if (on_entry[irq]) on_entry[irq]();
                if (eoi) {
                    if (irq >= 8) m.out8(0xA0, 0x20);
                    m.out8(0x20, 0x20);
                }
                log.push_back(std::string(1, '/').append(std::to_string(irq)));
            });
    }
    std::string joined() const {
        std::string s;
        for (const std::string& e : log) s += (s.empty() ? "" : " ") + e;
        return s;
    }
    pc::Machine m;
    std::vector<std::string> log;
    std::function<void()> on_entry[16];
    bool eoi = true;
};

TEST(Interrupts, PendingRequestsAreTakenInPriorityOrder) {
    Irqs irqs({1, 3, 4, 5, 8, 12});
    irqs.m.cli();
    for (const int irq : {5, 12, 3, 1, 4, 8}) irqs.m.raise_irq(irq);
    EXPECT_TRUE(irqs.log.empty()) << "taken with interrupts disabled";
    irqs.m.sti();
    // The slave's lines rank in IRQ 2's place, between 1 and 3.
    EXPECT_EQ(irqs.joined(), "1 /1 8 /8 12 /12 3 /3 4 /4 5 /5");
}

TEST(Interrupts, AMaskedLineWaitsForItsUnmasking) {
    Irqs irqs({3, 4});
    irqs.m.out8(0x21, 0x09);  // IRQ 0 and 3 masked
    irqs.m.raise_irq(3);
    irqs.m.raise_irq(4);
    irqs.m.idle();
    EXPECT_EQ(irqs.joined(), "4 /4");
    EXPECT_EQ(irqs.m.in8(0x21), 0x09);
    irqs.m.out8(0x21, 0x01);
    EXPECT_EQ(irqs.joined(), "4 /4 3 /3");
}

TEST(Interrupts, WithoutEndOfInterruptEqualAndLowerPrioritiesWait) {
    Irqs irqs({3, 5});
    irqs.eoi = false;
    irqs.m.raise_irq(3);
    irqs.m.idle();
    irqs.m.raise_irq(3);
    irqs.m.raise_irq(5);
    irqs.m.idle();
    EXPECT_EQ(irqs.joined(), "3 /3");
    EXPECT_EQ(irqs.m.pic().in_service_register(), 0x0008);
    irqs.m.out8(0x20, 0x0B);  // OCW3: read the in-service register
    EXPECT_EQ(irqs.m.in8(0x20), 0x08);
    irqs.m.out8(0x20, 0x0A);  // and the request register again
    EXPECT_EQ(irqs.m.in8(0x20), 0x28);
    irqs.eoi = true;
    irqs.m.out8(0x20, 0x20);  // non-specific EOI ends IRQ 3; the second 3 comes, then 5
    EXPECT_EQ(irqs.joined(), "3 /3 3 /3 5 /5");
    EXPECT_EQ(irqs.m.pic().in_service_register(), 0);
}

TEST(Interrupts, AHandlerThatEnablesInterruptsIsInterruptedOnlyByHigherPriorities) {
    Irqs irqs({1, 3, 5});
    irqs.on_entry[3] = [&] {
        irqs.m.sti();
        irqs.m.raise_irq(5);  // lower: waits for IRQ 3's end of interrupt
        irqs.m.raise_irq(1);  // higher: nests at once
        irqs.log.push_back("sti");
        irqs.m.spend(pc::port_access_cost);
        irqs.log.push_back("eoi");
    };
    irqs.m.raise_irq(3);
    irqs.m.idle();
    EXPECT_EQ(irqs.joined(), "3 sti 1 /1 eoi 5 /5 /3");
}

TEST(Interrupts, WithoutStiAHandlerRunsToItsEnd) {
    Irqs irqs({1, 3});
    irqs.on_entry[3] = [&] {
        irqs.m.raise_irq(1);
        irqs.m.spend(pc::port_access_cost);
    };
    irqs.m.raise_irq(3);
    irqs.m.idle();
    EXPECT_EQ(irqs.joined(), "3 /3 1 /1");
}

TEST(Interrupts, SlaveLinesWaitForEachOtherAndIrq2IsIrq9) {
    Irqs irqs({8, 9, 12});
    irqs.on_entry[12] = [&] {
        irqs.m.sti();
        irqs.m.raise_irq(8);  // higher on the slave, but the master has IRQ 2 in service
        irqs.m.spend(pc::port_access_cost);
        irqs.log.push_back("eoi");
    };
    irqs.m.raise_irq(12);
    irqs.m.idle();
    irqs.m.raise_irq(2);  // the bus's IRQ 2 line
    irqs.m.idle();
    EXPECT_EQ(irqs.joined(), "12 eoi 8 /8 /12 9 /9");
}

TEST(Interrupts, TheCpuModeChoosesTheVectorTable) {
    pc::Machine m;
    m.out8(0x21, 0x01);
    std::vector<std::string> log;
    m.set_real_mode_vector(0x0D, m.place_rom_routine([&](pc::Registers&) {
        log.push_back(m.cpu_mode() == pc::CpuMode::real ? "real" : "real vector in protected mode");
        m.out8(0x20, 0x20);
    }));
    m.set_real_mode_vector(0x75, m.place_rom_routine([&](pc::Registers&) {
        log.push_back("real 13");
        m.out8(0xA0, 0x20);
        m.out8(0x20, 0x20);
    }));
    m.set_protected_mode_irq_handler(5, [&] {
        log.push_back("protected");
        m.out8(0x20, 0x20);
    });
    m.raise_irq(5);  // the machine starts in real mode
    m.idle();
    m.set_cpu_mode(pc::CpuMode::protected_mode);
    m.raise_irq(5);
    m.idle();
    m.in_real_mode([&] {
        m.raise_irq(5);
        m.spend(pc::port_access_cost);
    });
    m.raise_irq(13);  // no protected-mode handler: reflected to the real-mode vector
    m.idle();
    EXPECT_EQ(log, (std::vector<std::string>{"real", "protected", "real", "real 13"}));
    EXPECT_EQ(m.cpu_mode(), pc::CpuMode::protected_mode);
}

TEST(Interrupts, TheBiosTimerTickCountsTheDay) {
    pc::Machine m;
    m.write32(pc::Bios::tick_count_address, pc::Bios::ticks_per_day - 2);
    const pc::Picoseconds t0 = m.now();
    while (m.now() < t0 + pc::ps_per_second / 8) m.idle();  // 2 ticks at 18.2 Hz
    EXPECT_EQ(m.read32(pc::Bios::tick_count_address), 0u);
    EXPECT_EQ(m.read8(pc::Bios::midnight_flag_address), 1);
}

}  // namespace
