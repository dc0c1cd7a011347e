/*
 * Exercises the DOS extender on a simulated PC: each test builds its own machine, puts an extender
 * on it, acts through the extender and checks the result, often on the machine's side in
 * registers, interrupt vectors, masks or console text. Program memory is named by offsets, which
 * linear() turns into machine addresses. State to be compared later, such as a vector, is read
 * before the step that changes it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "invite/extender/extender.h"
#include "pc/bios.h"

namespace {

using invite::Extender;
using invite::RegisterBlock;

struct RecordingConsole final : pc::Console {
    std::string text;
    void write(std::span<const std::uint8_t> bytes) override { text.append(bytes.begin(), bytes.end()); }
};

std::string command_tail_in_psp(pc::Machine& m) {
    std::string tail;
    // The byte at 80h counts the characters without the closing carriage return, so the loop
    // includes i == length: for " /s1" the length is 4 and five bytes are read.
    const std::uint8_t length = m.read8(Extender::psp_address + 0x80);
    for (std::uint32_t i = 0; i <= length; ++i)
        tail.push_back(static_cast<char>(m.read8(Extender::psp_address + 0x81 + i)));
    return tail;
}

TEST(Extender, StartsInProtectedModeWithTheCommandTailInThePsp) {
    struct Case {
        std::string tail, expected;
    };
    // The shortened tail and its carriage return take 127 bytes, from 81h to FFh, exactly to the
    // end of the 256-byte PSP.
    const std::vector<Case> cases = {
        {" /s1", " /s1\r"},
        {"", "\r"},
        {std::string(130, 'x'), std::string(126, 'x') + "\r"},  // DOS keeps 126 characters
    };
    for (const Case& c : cases) {
        pc::Machine m;
        Extender ext(m, c.tail);
        EXPECT_EQ(m.cpu_mode(), pc::CpuMode::protected_mode);
        EXPECT_EQ(command_tail_in_psp(m), c.expected);
        EXPECT_EQ(ext.psp_linear_address(), 0x10000u);
        EXPECT_EQ(ext.linear(0x123), ext.linear_base() + 0x123);
    }
}

TEST(Extender, RealModeInterruptPassesTheRegisterBlockBothWays) {
    pc::Machine m;
    Extender ext(m, "");
    pc::Registers seen;
    // Starts as the mode that is not expected, so the check below fails if the routine never runs.
    pc::CpuMode mode_seen = pc::CpuMode::protected_mode;
    m.set_real_mode_vector(0x60, m.place_rom_routine([&](pc::Registers& r) {
        seen = r;
        mode_seen = m.cpu_mode();
        r.eax = 0x11112222;
        r.ebx = 0x33334444;
        r.ds = 0x5555;
        r.set_carry(true);
    }));
    const std::uint32_t block = ext.reserve_static(RegisterBlock::size);
    RegisterBlock regs(ext, block);
    regs.set_eax(0x0000ABCD);
    regs.set_ecx(0xC0C0C0C0);
    regs.set_edx(0xD0D0D0D0);
    regs.set_dword(RegisterBlock::esi_field, 0x51515151);
    regs.set_dword(RegisterBlock::edi_field, 0xD1D1D1D1);
    regs.set_es(0x1234);
    regs.set_ds(0x4321);

    EXPECT_TRUE(ext.real_mode_interrupt(0x60, block));
    EXPECT_EQ(mode_seen, pc::CpuMode::real);
    EXPECT_EQ(m.cpu_mode(), pc::CpuMode::protected_mode);
    EXPECT_EQ(seen.eax, 0x0000ABCDu);
    EXPECT_EQ(seen.ecx, 0xC0C0C0C0u);
    EXPECT_EQ(seen.edx, 0xD0D0D0D0u);
    EXPECT_EQ(seen.esi, 0x51515151u);
    EXPECT_EQ(seen.edi, 0xD1D1D1D1u);
    EXPECT_EQ(seen.es, 0x1234);
    EXPECT_EQ(seen.ds, 0x4321);
    EXPECT_EQ(regs.eax(), 0x11112222u);
    EXPECT_EQ(regs.ebx(), 0x33334444u);
    EXPECT_EQ(regs.ds(), 0x5555);
    EXPECT_EQ(regs.ecx(), 0xC0C0C0C0u);
    EXPECT_TRUE(regs.flags() & pc::Registers::carry_flag);

    // Clears the carry that the first call left in the block, so that the second result depends on
    // its own routine alone.
    regs.set_word(RegisterBlock::flags_field, 0);
    m.set_real_mode_vector(0x61, m.place_rom_routine([](pc::Registers& r) { r.set_carry(false); }));
    EXPECT_FALSE(ext.real_mode_interrupt(0x61, block));
}

TEST(Extender, DosPrintsAProgramBufferPassedAsSegmentAndOffset) {
    RecordingConsole console;
    pc::Machine m({}, nullptr, &console);
    Extender ext(m, "");
    ext.reserve_static(3);  // so that the text does not start on a round address
    // The blank after 87 ends the hex escape, which would otherwise take in any hex digits that
    // follow. DOS function 09h prints up to the dollar sign and leaves it out.
    const std::uint32_t text = ext.place_static("Ol\x87 mundo\r\n$");
    const pc::FarPointer p = ext.real_mode_pointer(text);
    EXPECT_EQ(p.linear(), ext.linear(text));
    // The segment carries all but the lowest four bits: linear 20003h would become 2000h:0003h.
    EXPECT_LT(p.offset, 0x10);
    RegisterBlock regs(ext, ext.reserve_static(RegisterBlock::size));
    regs.set_ax(0x0900);
    regs.set_ds(p.segment);
    regs.set_dx(p.offset);
    ext.real_mode_interrupt(0x21, regs.offset());
    EXPECT_EQ(console.text, "Ol\x87 mundo\r\n");
}

TEST(Extender, MemoryPoolsFailPastTheirTop) {
    pc::Machine m({.extended_kb = 64});
    Extender ext(m, "");
    // Low memory: from after the image to A0000h.
    const std::uint32_t low_start = ext.free_low_memory();
    EXPECT_EQ(ext.linear(low_start), Extender::image_base + Extender::image_size);
    const auto a = ext.allocate_low(0x4000);
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, low_start);
    EXPECT_EQ(ext.free_low_memory(), low_start + 0x4000);
    // The request that is one byte too large must take nothing, or the exact request after it
    // would fail as well.
    const std::uint32_t rest = Extender::low_memory_top - ext.linear(ext.free_low_memory());
    EXPECT_FALSE(ext.allocate_low(rest + 1));
    EXPECT_TRUE(ext.allocate_low(rest));
    EXPECT_FALSE(ext.allocate_low(1));

    // High memory: the extended memory, 64 KB here.
    EXPECT_FALSE(ext.allocate_high(0x10001));
    // Two halves of 8000h fill the 64 KB exactly; after that one byte fails, while a request for
    // zero bytes still succeeds.
    const auto h = ext.allocate_high(0x8000);
    ASSERT_TRUE(h);
    EXPECT_EQ(ext.linear(*h), 0x100000u);
    const auto h2 = ext.allocate_high(0x8000);
    ASSERT_TRUE(h2);
    EXPECT_EQ(*h2, *h + 0x8000);
    EXPECT_FALSE(ext.allocate_high(1));
    EXPECT_TRUE(ext.allocate_high(0));
}

TEST(Extender, VirtualInterruptStateIsRestoredByPassingItsResultBack) {
    pc::Machine m;
    Extender ext(m, "");
    m.sti();
    // The result keeps 09 in the high byte and holds the former state in the low one, so it is
    // itself the call that restores that state: 0901h enables, 0900h disables.
    const std::uint16_t outer = ext.dpmi_virtual_interrupt_state(0x0900);
    EXPECT_EQ(outer, 0x0901);
    EXPECT_FALSE(m.interrupt_flag());
    const std::uint16_t inner = ext.dpmi_virtual_interrupt_state(0x0900);
    EXPECT_EQ(inner, 0x0900);
    ext.dpmi_virtual_interrupt_state(inner);
    EXPECT_FALSE(m.interrupt_flag());  // the inner restore keeps them disabled
    ext.dpmi_virtual_interrupt_state(outer);
    EXPECT_TRUE(m.interrupt_flag());
}

TEST(Extender, IrqMaskBitsGoThroughTheControllers) {
    pc::Machine m;
    Extender ext(m, "");
    ext.set_irq_masked(5, true);
    ext.set_irq_masked(11, true);
    EXPECT_TRUE(ext.irq_masked(5));
    EXPECT_TRUE(ext.irq_masked(11));
    EXPECT_FALSE(ext.irq_masked(4));
    // IRQ 5 sits on the first controller and IRQ 11 on the second; equality with 0820h also shows
    // that no other line is masked.
    EXPECT_EQ(m.pic().mask_register(), (1u << 5) | (1u << 11));
    ext.set_irq_masked(5, false);
    EXPECT_FALSE(ext.irq_masked(5));
    EXPECT_TRUE(m.pic().masked(11));
}

TEST(Extender, HandOverRoutineRunsTheProtectedModeHandlerForARealModeIrq) {
    pc::Machine m;
    Extender ext(m, "");
    const pc::FarPointer bios_vector = m.real_mode_vector(0x09);
    const std::uint32_t buffer = ext.reserve_static(Extender::hand_over_routine_size);
    int calls = 0;
    pc::CpuMode mode_seen = pc::CpuMode::real;
    // The handler reads the key from port 60h and sends the end of interrupt to port 20h itself,
    // since the BIOS handler is not to run: its type-ahead must stay empty.
    ext.set_irq_vector(1, [&] {
        ++calls;
        mode_seen = m.cpu_mode();
        m.in8(0x60);
        m.out8(0x20, 0x20);
    });
    const pc::FarPointer old = ext.build_irq_hand_over(1, buffer);
    EXPECT_EQ(old, bios_vector);
    EXPECT_EQ(m.real_mode_vector(0x09).linear(), ext.linear(buffer));

    // A key arrives while a real-mode call is under way.
    m.in_real_mode([&] {
        m.keyboard().deliver(0x1E);
        // The limit of 3000 reads makes a lost interrupt fail the count below instead of hanging
        // the test.
        for (int i = 0; i < 3000 && calls == 0; ++i) m.in8(0x61);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(mode_seen, pc::CpuMode::protected_mode);
    EXPECT_TRUE(m.bios().type_ahead().empty());

    ext.restore_real_mode_irq_vector(1, old);
    EXPECT_EQ(m.real_mode_vector(0x09), bios_vector);
}

TEST(Extender, ExitEndsThroughDosAndPutsBackWhatItChanged) {
    pc::Machine m;
    // Set before the extender starts, so that exit has a mask other than zero to put back: with
    // IRQ 3 and 9 masked later, it must still end as 80h.
    m.out8(0x21, 0x80);
    const pc::FarPointer ctrl_break = m.real_mode_vector(0x23);
    const pc::FarPointer bios_break = m.real_mode_vector(0x1B);
    Extender ext(m, "");
    EXPECT_NE(m.real_mode_vector(0x23), ctrl_break);
    EXPECT_NE(m.real_mode_vector(0x1B), bios_break);
    ext.set_irq_masked(3, true);
    ext.set_irq_masked(9, true);
    // The end of the program arrives as an exception, which leaves the machine standing so that
    // its masks and vectors can be checked afterwards.
    try {
        ext.exit();
        FAIL() << "exit returned";
    } catch (const pc::ProgramExit& e) {
        EXPECT_EQ(e.return_code, 0);
    }
    EXPECT_EQ(m.pic().mask_register(), 0x80);
    EXPECT_EQ(m.real_mode_vector(0x23), ctrl_break);
    EXPECT_EQ(m.real_mode_vector(0x1B), bios_break);
}

}  // namespace
