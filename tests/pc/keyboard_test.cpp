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

struct KeyboardIrqs {
    KeyboardIrqs() {
        m.out8(0x21, 0x01);
        m.set_cpu_mode(pc::CpuMode::protected_mode);
        m.set_protected_mode_irq_handler(1, [this] {
            log.push_back({m.now(), m.in8(0x60)});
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
    EXPECT_GE(k.log[1].time - k.log[0].time, pc::Keyboard::byte_interval);
    EXPECT_LT(k.log[1].time - k.log[0].time, pc::Keyboard::byte_interval + 10 * pc::port_access_cost);
}

TEST(Keyboard, StatusShowsAnUnreadByte) {
    pc::Machine m;
    m.cli();
    m.keyboard().deliver(0x1E);
    EXPECT_EQ(m.in8(0x64) & 1, 1);
    m.in8(0x60);
    EXPECT_EQ(m.in8(0x64) & 1, 0);
}

TEST(Keyboard, TheBiosHandlerQueuesMakeCodesOnly) {
    pc::Machine m;  // real mode: IRQ 1 reaches the BIOS's INT 09h
    m.out8(0x21, 0x01);
    for (const std::uint8_t b : std::to_array<std::uint8_t>({0x1E, 0x9E, 0xE0, 0x48, 0xE0, 0xC8})) m.keyboard().deliver(b);
    const pc::Picoseconds end = m.now() + 20 * pc::Keyboard::byte_interval;
    while (m.now() < end) m.idle();
    EXPECT_EQ(m.bios().type_ahead(), (std::deque<std::uint8_t>{0x1E, 0x48}));
}

struct ScriptedConsole final : pc::Console {
    std::deque<pc::KeyPress> keys;
    void write(std::span<const std::uint8_t>) override {}
    std::optional<pc::KeyPress> read_key() override {
        if (keys.empty()) return std::nullopt;
        const pc::KeyPress k = keys.front();
        keys.pop_front();
        return k;
    }
};

TEST(BiosKeyboard, Int16ReadsTheConsoleAndEndOfInputIsEsc) {
    ScriptedConsole console;
    console.keys = {{'2', 0x03}, {0x00, 0x48}, {'\r', 0x1C}};
    pc::Machine m({}, nullptr, &console);
    std::vector<std::uint16_t> got;
    for (const std::uint8_t function : std::to_array<std::uint8_t>({0x00, 0x10, 0x00, 0x00, 0x00})) {
        pc::Registers r;
        r.set_ax(static_cast<std::uint16_t>(function << 8));
        m.int86(0x16, r);
        got.push_back(r.ax());
    }
    EXPECT_EQ(got, (std::vector<std::uint16_t>{0x0332, 0x4800, 0x1C0D, 0x011B, 0x011B}));
}

}  // namespace
