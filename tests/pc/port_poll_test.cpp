// A polling loop through Machine::in8_while gives the answers, the virtual
// times and the interrupts of the same loop written read by read.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "pc/machine.h"

namespace {

struct Poll {
    std::uint8_t mask, match;
};

// Input status #1 polls as the programs write them: while not drawing, while
// in the retrace, until the retrace.
constexpr Poll polls[] = {{0x01, 0x01}, {0x08, 0x08}, {0x08, 0x00}, {0x01, 0x00}, {0x09, 0x00}};

struct PollRun {
    std::vector<std::uint8_t> answers;
    std::vector<pc::Picoseconds> times;
    std::uint32_t ticks = 0;  // BIOS timer ticks taken
    std::vector<pc::PortAccess> log;
};

PollRun run_polls(const std::function<std::uint8_t(pc::Machine&, Poll)>& poll, bool record) {
    pc::Machine m;
    // The BIOS timer at about 2.4 kHz: its interrupts land inside the polls.
    m.out8(0x43, 0x34);
    m.out8(0x40, 0xF4);
    m.out8(0x40, 0x01);
    if (record) m.bus().start_recording();
    PollRun r;
    for (int k = 0; k < 600; ++k) {
        m.spend(static_cast<pc::Picoseconds>(k) * 3'571'129);  // vary the phase of each poll
        r.answers.push_back(poll(m, polls[k % std::size(polls)]));
        r.times.push_back(m.now());
    }
    r.ticks = m.read32(0x46C);
    r.log = m.bus().recorded();
    return r;
}

std::uint8_t read_by_read(pc::Machine& m, Poll p) {
    std::uint8_t v;
    do v = m.in8(0x3DA);
    while ((v & p.mask) == p.match);
    return v;
}

std::uint8_t in_one_call(pc::Machine& m, Poll p) { return m.in8_while(0x3DA, p.mask, p.match); }

TEST(PortPoll, GivesTheAnswersTimesAndInterruptsOfTheLoop) {
    for (const bool record : {false, true}) {
        const PollRun loop = run_polls(read_by_read, record), folded = run_polls(in_one_call, record);
        EXPECT_EQ(folded.answers, loop.answers) << "recording " << record;
        EXPECT_EQ(folded.times, loop.times) << "recording " << record;
        EXPECT_EQ(folded.ticks, loop.ticks) << "recording " << record;
        EXPECT_GT(loop.ticks, 100u);
        EXPECT_EQ(folded.log, loop.log) << "the recorder sees every read";
    }
}

TEST(PortPoll, APortThatCannotSayIsReadEveryTime) {
    pc::Machine m;
    m.bus().start_recording();
    // Nothing answers 0x2F0: the bus floats high, and the poll ends at once.
    EXPECT_EQ(m.in8_while(0x2F0, 0x80, 0x00), 0xFF);
    EXPECT_EQ(m.bus().recorded().size(), 1u);
}

}  // namespace
