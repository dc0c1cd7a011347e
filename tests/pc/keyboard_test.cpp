// The keyboard controller's data port and IRQ 1, and the BIOS keyboard.
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <vector>

#include "pc/bios.h"
#include "pc/machine.h"

namespace {

struct Delivery {
    pc::Picoseconds time;
    std::uint8_t data;
};

// Masks IRQ 0, so that only the keyboard interrupts, and logs what port 60h holds at each IRQ 1.
struct KeyboardIrqs {
    KeyboardIrqs() {
        m.out8(0x21, 0x01);
        m.set_cpu_mode(pc::CpuMode::protected_mode);
        m.set_protected_mode_irq_handler(1, [this] {
            // A braced list is evaluated left to right, so the time is taken before the port read
            // can add its cost.
            log.push_back({m.now(), m.in8(0x60)});
            // Without this end of interrupt IRQ 1 would stay in service, and the next byte would
            // not reach the handler.
            m.out8(0x20, 0x20);
        });
    }
    void run_for(pc::Picoseconds span) {
        const pc::Picoseconds end = m.now() + span;
        while (m.now() < end) m.idle();
    }
    pc::Machine m;
    std::vector<Delivery> log;
};

TEST(Keyboard, EachByteRaisesIrq1AndPort60hKeepsTheLast) {
    KeyboardIrqs k;
    k.m.keyboard().deliver(0x01);  // ESC make
    k.run_for(10 * pc::Keyboard::byte_interval);
    ASSERT_EQ(k.log.size(), 1u);
    EXPECT_EQ(k.log[0].data, 0x01);
    // Reading does not consume it: a scene polling 60h still sees ESC.
    EXPECT_EQ(k.m.in8(0x60), 0x01);
    EXPECT_EQ(k.m.in8(0x60), 0x01);
    k.m.keyboard().deliver(0x81);  // ESC break
    k.run_for(10 * pc::Keyboard::byte_interval);
    ASSERT_EQ(k.log.size(), 2u);
    EXPECT_EQ(k.m.in8(0x60), 0x81);
}

TEST(Keyboard, ExtendedKeysArriveAsTwoBytesAMillisecondApart) {
    KeyboardIrqs k;
    k.m.keyboard().deliver(0xE0);  // up arrow make
    k.m.keyboard().deliver(0x48);
    k.run_for(10 * pc::Keyboard::byte_interval);
    ASSERT_EQ(k.log.size(), 2u);
    EXPECT_EQ(k.log[0].data, 0xE0);
    EXPECT_EQ(k.log[1].data, 0x48);
    // The lower bound is the controller's spacing; the upper one leaves ten port accesses for
    // delays in taking the interrupt.
    EXPECT_GE(k.log[1].time - k.log[0].time, pc::Keyboard::byte_interval);
    EXPECT_LT(k.log[1].time - k.log[0].time, pc::Keyboard::byte_interval + 10 * pc::port_access_cost);
}

TEST(Keyboard, StatusShowsAnUnreadByte) {
    pc::Machine m;
    // With interrupts off no handler can read port 60h first, so bit 0 of the status stays set
    // until the test's own read clears it.
    m.cli();
    m.keyboard().deliver(0x1E);
    EXPECT_EQ(m.in8(0x64) & 1, 1);
    m.in8(0x60);
    EXPECT_EQ(m.in8(0x64) & 1, 0);
}

// Runs the machine until the keyboard controller has sent everything.
void settle(pc::Machine& m) {
    // The longest script here is 20 bytes, so 40 intervals are twice what it needs.
    const pc::Picoseconds end = m.now() + 40 * pc::Keyboard::byte_interval;
    while (m.now() < end) m.idle();
}

std::vector<pc::KeyPress> type_ahead(pc::Machine& m) {
    const auto& b = m.bios().type_ahead();
    return {b.begin(), b.end()};
}

// What a host that taps a key waits for: the program's own read of 60h (IRQ
// 1's handler reads every byte and does not count), or a key from INT 16h.
TEST(Keyboard, KnowsWhetherTheProgramHasReadTheLastByte) {
    KeyboardIrqs k;  // a handler of its own, reading 60h in IRQ 1
    k.m.keyboard().deliver(0x01);
    k.run_for(10 * pc::Keyboard::byte_interval);
    ASSERT_EQ(k.log.size(), 1u);
    EXPECT_FALSE(k.m.keyboard().last_byte_read()) << "the handler's read counts as none";
    k.m.in8(0x60);
    EXPECT_TRUE(k.m.keyboard().last_byte_read());
    k.m.keyboard().deliver(0x81);
    EXPECT_FALSE(k.m.keyboard().last_byte_read()) << "a byte on its way";
    k.run_for(10 * pc::Keyboard::byte_interval);
    EXPECT_FALSE(k.m.keyboard().last_byte_read()) << "a new byte, not read yet";

    pc::Machine bios;  // real mode: the BIOS's IRQ 1 fills the type-ahead buffer
    bios.out8(0x21, 0x01);
    bios.keyboard().deliver(0x1E);
    settle(bios);
    EXPECT_FALSE(bios.keyboard().last_byte_read());
    pc::Registers r;
    r.set_ax(0x0000);
    bios.int86(0x16, r);
    EXPECT_EQ(r.al(), 'a');
    EXPECT_TRUE(bios.keyboard().last_byte_read()) << "the key went to the program through INT 16h";
}

TEST(BiosKeyboard, Irq1TurnsMakeCodesIntoKeystrokesByTheUsLayout) {
    struct Row {
        const char* shows;
        std::vector<std::uint8_t> bytes;
        std::vector<pc::KeyPress> keys;
    };
    // In the Shift row 2A is held over 1E and 02, giving 'A' and '!'; after its break AA the same
    // 02 gives '1'. The 2A that follows E0 must not count as Shift, or the final 1E would give
    // 'A'. Scan code 58 is the one that changes on its way into the buffer, to 86.
    const Row rows[] = {
        {"a letter, its break ignored", {0x1E, 0x9E}, {{'a', 0x1E}}},
        {"Shift makes capitals and signs", {0x2A, 0x1E, 0x02, 0xAA, 0x02}, {{'A', 0x1E}, {'!', 0x02}, {'1', 0x02}}},
        {"Ctrl with a letter is its control code", {0x1D, 0x2E, 0x9D}, {{0x03, 0x2E}}},
        {"an extended key has no character", {0xE0, 0x48, 0xE0, 0xC8}, {{0x00, 0x48}}},
        {"the keyboard's fake shift before an arrow", {0xE0, 0x2A, 0xE0, 0x4B, 0x1E}, {{0x00, 0x4B}, {'a', 0x1E}}},
        {"keypad Enter, Enter, ESC", {0xE0, 0x1C, 0x1C, 0x01}, {{0x0D, 0x1C}, {0x0D, 0x1C}, {0x1B, 0x01}}},
        {"function keys", {0x3B, 0x58}, {{0x00, 0x3B}, {0x00, 0x86}}},
    };
    for (const Row& r : rows) {
        // A fresh machine for each row, so that no held Shift or leftover key reaches the next
        // one.
        pc::Machine m;  // real mode: IRQ 1 reaches the BIOS's INT 09h
        m.out8(0x21, 0x01);
        for (const std::uint8_t b : r.bytes) m.keyboard().deliver(b);
        settle(m);
        EXPECT_EQ(type_ahead(m), r.keys) << r.shows;
    }
}

TEST(BiosKeyboard, TheTypeAheadBufferHoldsFifteenKeys) {
    pc::Machine m;
    m.out8(0x21, 0x01);
    // Five more than the buffer takes; the surplus must be dropped.
    for (int i = 0; i < 20; ++i) m.keyboard().deliver(0x1E);
    settle(m);
    EXPECT_EQ(type_ahead(m).size(), pc::Bios::type_ahead_size);
    pc::Registers r;
    r.set_ax(0x0500);
    r.ecx = 0x1E61;
    m.int86(0x16, r);
    EXPECT_EQ(r.al(), 1);  // AH=05h: full
}

// Gives typed keys at once, or scan codes as frames pass, from a script.
struct ScriptedSource final : pc::KeySource {
    std::deque<pc::KeyPress> typed;
    // Must be sorted by frame, because after_frame stops at the first entry still to come.
    std::vector<std::pair<std::uint64_t, std::uint8_t>> timed;  // (frame, byte)
    std::size_t next = 0;
    std::vector<std::uint64_t> frames_seen;
    // Sends all entries that are due: several bytes may share a frame, and one whose frame has
    // gone by is still sent.
    void after_frame(std::uint64_t frame, pc::KeyQueue& q) override {
        frames_seen.push_back(frame);
        while (next < timed.size() && timed[next].first <= frame) q.scan_code(timed[next++].second);
    }
    // Typed keys go first. With keys_later the caller lets frames pass until after_frame has sent
    // a key; with no_more_keys waiting is useless, and INT 16h returns ESC.
    pc::KeyWait key_wanted(pc::KeyQueue& q) override {
        if (!typed.empty()) {
            q.keystroke(typed.front());
            typed.pop_front();
            return pc::KeyWait::key_given;
        }
        return next < timed.size() ? pc::KeyWait::keys_later : pc::KeyWait::no_more_keys;
    }
};

// The function goes in AH. The result has the scan code high and the character low, so '2' with
// scan code 03 reads as 0332.
std::uint16_t read_key(pc::Machine& m, std::uint8_t function = 0x00) {
    pc::Registers r;
    r.set_ax(static_cast<std::uint16_t>(function << 8));
    m.int86(0x16, r);
    return r.ax();
}

TEST(BiosKeyboard, Int16TakesTypedKeysWithoutTimeAndNoKeyToComeIsEsc) {
    ScriptedSource source;
    source.typed = {{'2', 0x03}, {0x00, 0x48}, {'\r', 0x1C}};
    pc::Machine m;
    m.set_key_source(&source);
    const pc::Picoseconds before = m.now();
    std::vector<std::uint16_t> got;
    // Three keys for five calls: the last two find the source empty and get ESC, 011B.
    for (const std::uint8_t function : std::to_array<std::uint8_t>({0x00, 0x10, 0x00, 0x00, 0x00}))
        got.push_back(read_key(m, function));
    EXPECT_EQ(got, (std::vector<std::uint16_t>{0x0332, 0x4800, 0x1C0D, 0x011B, 0x011B}));
    EXPECT_EQ(m.now(), before);
    EXPECT_TRUE(source.frames_seen.empty());
}

TEST(BiosKeyboard, Int16WaitsForKeysToComeAsFramesPass) {
    ScriptedSource source;
    source.timed = {{30, 0x03}, {31, 0x83}, {40, 0x1C}};
    pc::Machine m;
    m.set_key_source(&source);
    EXPECT_EQ(read_key(m), 0x0332);
    EXPECT_EQ(m.frames_shown(), 31u);  // frame 30 shown, and no further than the key's bytes need
    EXPECT_EQ(read_key(m), 0x1C0D);
    EXPECT_EQ(read_key(m), 0x011B);  // nothing more to come
    // Frames count from 0, so the byte of frame 40 needs 41 of them shown; this leaves one to
    // spare.
    EXPECT_LE(m.frames_shown(), 42u);
    // Interrupts are as the caller had them.
    EXPECT_TRUE(m.interrupt_flag());
}

TEST(BiosKeyboard, SourcesAreAskedInOrderAndTheFirstKeyWins) {
    ScriptedSource first, second;
    second.typed = {{'x', 0x2D}};
    first.timed = {{5, 0x1E}};
    pc::KeySources both;
    both.add(first);
    both.add(second);
    pc::Machine m;
    m.set_key_source(&both);
    EXPECT_EQ(read_key(m), 0x2D78);  // typed at once, before first's later key
    EXPECT_EQ(m.frames_shown(), 0u);
    // The second source has nothing left, but the first still answers keys_later, so the read goes
    // on to frame 5.
    EXPECT_EQ(read_key(m), 0x1E61);  // then time runs for the later one
    EXPECT_EQ(read_key(m), 0x011B);
}

}  // namespace
