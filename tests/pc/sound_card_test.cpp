// The ISA sound card: one interrupt per block in virtual time, blocks to
// the audio sink as submitted, silence for a block not given in time.
#include <gtest/gtest.h>

#include <vector>

#include "pc/machine.h"
#include "pc/sound_card.h"
#include "recording_audio.h"

namespace {

// Drives a sound card on a machine in virtual time and compares the logged interrupts, status
// bytes and recorded samples with the times and values expected. The fixture's handler logs an
// interrupt, submits a block while `fill` is set, and then ends the interrupt. Tests start the
// card by writing 1 to its base port, then idle the machine forward. The sink is declared before
// the machine and the machine before the card, as each needs the one before it. The handler
// captures `this`, so a Card must stay where it was built.
struct Card {
    explicit Card(pc::SoundCardConfig config) : m({}, nullptr, nullptr, &audio), card(m, config) {
        m.set_cpu_mode(pc::CpuMode::protected_mode);
        m.out8(0x21, 0x01);
        m.set_protected_mode_irq_handler(config.irq == 2 ? 9 : config.irq, [this, config] {
            irqs.push_back(m.now());
            status.push_back(m.in8(static_cast<std::uint16_t>(config.port + 1)));
            if (fill) {
                // The value tells blocks apart: the first holds 1000 + 4660 = 5660. From the 29th
                // on the sum passes 32767 and the cast wraps, 33660 becoming -31876.
                std::vector<std::int16_t> block(card.block_samples(),
                                                static_cast<std::int16_t>(irqs.size() * 1000 + 0x1234));
                card.submit(block);
            }
            // IRQ 9 sits on the second controller, which needs its own end of interrupt besides
            // the first one's.
            if (config.irq == 2) m.out8(0xA0, 0x20);
            m.out8(0x20, 0x20);
        });
    }
    // Time is compared only between idles, so the run may end a little past the span.
    void run_for(pc::Picoseconds span) {
        const pc::Picoseconds end = m.now() + span;
        while (m.now() < end) m.idle();
    }
    test_kit::RecordingAudio audio;
    pc::Machine m;
    pc::SoundCard card;
    std::vector<pc::Picoseconds> irqs;
    std::vector<std::uint8_t> status;
    bool fill = true;
};

TEST(SoundCard, InterruptsOncePerBlockOfVirtualTime) {
    Card c({.port = 0x220, .irq = 5, .rate = 22050, .channels = 1, .bits = 16, .block_frames = 512});
    const pc::Picoseconds started = c.m.now();
    c.m.out8(0x220, 0x01);
    c.run_for(pc::ps_per_second);
    // One request comes from the start, then one per full period: 22050 / 512 gives 43, so 44 in
    // all.
    ASSERT_EQ(c.irqs.size(), 1 + 22050 / 512u);
    // The first request comes with the start command (taken once the port
    // write is done), each next one as its block begins.
    EXPECT_EQ(c.irqs[0], started + pc::port_access_cost);
    // Times count from the start in whole ticks, so rounding does not add up from block to block.
    for (std::size_t k = 1; k < c.irqs.size(); ++k)
        EXPECT_EQ(c.irqs[k], started + pc::time_of_tick(k * 512, 22050)) << k;
    for (const std::uint8_t s : c.status) EXPECT_EQ(s, 0x01);
    EXPECT_EQ(c.m.in8(0x221), 0x00) << "acknowledged";
    EXPECT_EQ(c.m.in8(0x220), 0x01) << "playing";
    EXPECT_EQ(c.audio.received.size(), c.irqs.size() * 512);
    EXPECT_EQ(c.audio.formats.front(), (pc::AudioFormat{22050, 1}));
    EXPECT_EQ(c.audio.received[0], 1000 + 0x1234);
    EXPECT_EQ(c.card.underruns(), 0u);
    // Each block starts when the handler hands it over, after its status read.
    ASSERT_EQ(c.audio.times_us.size(), c.irqs.size());
    for (std::size_t k = 0; k < c.irqs.size(); ++k)
        EXPECT_EQ(c.audio.times_us[k], (c.irqs[k] + pc::port_access_cost) / pc::ps_per_us) << k;
}

TEST(SoundCard, AnEightBitCardKeepsTheTopEightBits) {
    Card c({.port = 0x220, .irq = 7, .rate = 11025, .channels = 2, .bits = 8, .block_frames = 256});
    c.m.out8(0x220, 0x01);
    c.run_for(pc::ps_per_second / 10);
    ASSERT_FALSE(c.audio.received.empty());
    EXPECT_EQ(c.audio.received.size() % 512, 0u);
    // 5660 is 161Ch, and dropping its low byte leaves 1600h.
    EXPECT_EQ(c.audio.received[0], (1000 + 0x1234) & ~0xFF);
    for (const std::int16_t s : c.audio.received) ASSERT_EQ(s & 0xFF, 0);
}

TEST(SoundCard, ABlockNotGivenInTimePlaysAsSilence) {
    Card c({.port = 0x240, .irq = 2, .rate = 44100, .channels = 2, .bits = 16, .block_frames = 1024});
    c.fill = false;
    c.m.out8(0x240, 0x01);
    c.run_for(pc::ps_per_second / 4);
    ASSERT_GE(c.irqs.size(), 10u) << "IRQ 2 did not arrive as IRQ 9";
    // An underrun is known only when its period ends. A quarter second is 11025 frames, or 10 full
    // periods of 1024: 11 interrupts, 10 underruns.
    EXPECT_EQ(c.card.underruns(), c.irqs.size() - 1);
    EXPECT_EQ(c.audio.received.size(), c.card.underruns() * 2048);
    for (const std::int16_t s : c.audio.received) ASSERT_EQ(s, 0);
    // A block of silence starts at the boundary of its period.
    for (std::size_t k = 0; k < c.audio.times_us.size(); ++k)
        EXPECT_EQ(c.audio.times_us[k], c.irqs[k + 1] / pc::ps_per_us) << k;
    // The latest request is still open, so this block is taken; the next one finds the period
    // already filled.
    EXPECT_TRUE(c.card.submit(std::vector<std::int16_t>(10, 7))) << "a short block is padded";
    EXPECT_FALSE(c.card.submit(std::vector<std::int16_t>(2048, 7))) << "two blocks in one period";
}

TEST(SoundCard, StoppedItIsQuietAndUnpluggedItIsGone) {
    test_kit::RecordingAudio audio;
    pc::Machine m({}, nullptr, nullptr, &audio);
    int irqs = 0;
    m.set_cpu_mode(pc::CpuMode::protected_mode);
    m.set_protected_mode_irq_handler(5, [&] {
        ++irqs;
        m.out8(0x20, 0x20);
    });
    {
        pc::SoundCard card(m, {.port = 0x220, .irq = 5, .rate = 22050, .channels = 1, .bits = 8, .block_frames = 512});
        m.out8(0x220, 0x01);
        const pc::Picoseconds end = m.now() + pc::ps_per_second / 10;
        while (m.now() < end) m.idle();
        m.out8(0x220, 0x00);
        // Counted after the stop; a card still running would add about four interrupts in the next
        // tenth of a second.
        const int before = irqs;
        const pc::Picoseconds later = m.now() + pc::ps_per_second / 10;
        while (m.now() < later) m.idle();
        EXPECT_EQ(irqs, before);
        EXPECT_EQ(m.in8(0x220), 0x00);
        // Started again so that the card is destroyed while playing, with its next interrupt still
        // to come.
        m.out8(0x220, 0x01);
    }
    const int at_unplug = irqs;
    const pc::Picoseconds end = m.now() + pc::ps_per_second / 10;
    while (m.now() < end) m.idle();
    EXPECT_EQ(irqs, at_unplug);
    EXPECT_EQ(m.in8(0x220), 0xFF);
}

}  // namespace
