// Planar memory through the A0000h window, register index read-back and
// what the BIOS mode sets leave behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <span>
#include <tuple>
#include <vector>

#include "pc/bios.h"
#include "pc/machine.h"
#include "pc/vga.h"
#include "register_writers.h"

namespace {

// The tests' machine, vga, seq and gc come from VgaMachine. seq and gc each write one indexed
// register, of the sequencer and the graphics controller, so a test sets its map mask or write
// mode in one call before it touches the window.
struct VgaMemory : ::testing::Test, test_kit::VgaMachine {};

TEST_F(VgaMemory, EachMapMaskWritesExactlyItsPlanes) {
    machine.bios().set_video_mode(0x12);  // chain-4 off
    for (std::uint8_t mask = 0; mask < 16; ++mask) {
        // All planes are cleared first, or the A5h of an earlier mask would still be there and
        // hide a plane that this mask wrongly leaves out. Mask 5, for example, must change planes
        // 0 and 2 and leave 1 and 3 at 0; mask 0 must change nothing.
        seq(0x02, 0x0F);
        vga.write_window(0x1234, 0x00);
        seq(0x02, mask);
        vga.write_window(0x1234, 0xA5);
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(vga.plane(p)[0x1234], (mask >> p) & 1 ? 0xA5 : 0x00) << "mask " << int(mask) << " plane " << p;
            EXPECT_EQ(vga.plane(p)[0x1233], 0x00);
            EXPECT_EQ(vga.plane(p)[0x1235], 0x00);
        }
    }
}

// Each plane gets its own value, 10h to 13h, at the same offset, so the byte read back names the
// plane it came from. FFFFh is the last offset of the window.
TEST_F(VgaMemory, ReadMapSelectPicksThePlaneThatIsRead) {
    machine.bios().set_video_mode(0x12);
    for (int p = 0; p < 4; ++p) {
        seq(0x02, static_cast<std::uint8_t>(1 << p));
        vga.write_window(0xFFFF, static_cast<std::uint8_t>(0x10 + p));
    }
    for (std::uint8_t p = 0; p < 4; ++p) {
        gc(0x04, p);
        EXPECT_EQ(vga.read_window(0xFFFF), 0x10 + p);
    }
}

TEST_F(VgaMemory, ChainFourSpreadsConsecutiveBytesOverThePlanes) {
    machine.bios().set_video_mode(0x13);
    // The rest holds only with chain-4 on, which is bit 3 of this register, so the test stops here
    // if the mode set left it off.
    ASSERT_TRUE(vga.sequencer(0x04) & 0x08);
    // Offset 101h, for example, is plane 1 at 40h and gets 2; offset 105h is plane 1 at 41h and
    // gets 6.
    for (std::uint32_t a = 0; a < 8; ++a) vga.write_window(0x100 + a, static_cast<std::uint8_t>(a + 1));
    // Offset a is plane a & 3 at a >> 2.
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(vga.plane(p)[0x40], p + 1);
        EXPECT_EQ(vga.plane(p)[0x41], p + 5);
    }
    for (std::uint32_t a = 0; a < 8; ++a) EXPECT_EQ(vga.read_window(0x100 + a), a + 1);
    // The map mask still gates the plane the address picks.
    seq(0x02, 0x05);
    // Mask 5 lets through planes 0 and 2, so offsets 100h and 102h take EEh while 101h and 103h
    // keep the 2 and 4 written before.
    for (std::uint32_t a = 0; a < 4; ++a) vga.write_window(0x100 + a, 0xEE);
    EXPECT_EQ(vga.read_window(0x100), 0xEE);
    EXPECT_EQ(vga.read_window(0x101), 2);
    EXPECT_EQ(vga.read_window(0x102), 0xEE);
    EXPECT_EQ(vga.read_window(0x103), 4);
}

// Each write mode, starting from planes 0..3 holding 0x0F, 0x33, 0x55, 0xFF
// at offset 0x40 (loaded into the latches by a read there), then one write
// of 0xC3 to offset 0x80.
TEST_F(VgaMemory, WriteModesCombineTheByteTheLatchesAndTheSetReset) {
    struct Case {
        const char* name;
        // These are set on top of the plain state made at the start of each pass: write mode 0, no
        // rotation, no set/reset, a full bit mask. An empty list tests that state itself.
        std::vector<std::pair<std::uint8_t, std::uint8_t>> graphics;  // index, value
        std::array<std::uint8_t, 4> planes;
    };
    // Worked for plane 0, whose latch is 0Fh: C3h rotated right by 2 is F0h; C3h AND 0Fh is 03h;
    // under bit mask F0h the high half comes from C3h and the low half from the latch, CFh. In
    // mode 3 the byte C3h is itself the mask: set/reset 5 gives plane 0 ones under it and the
    // latch elsewhere, CFh, while plane 1 gets zeros under it and keeps 33h AND 3Ch, 30h.
    const std::vector<Case> cases = {
        {"mode 0 passes the byte", {}, {0xC3, 0xC3, 0xC3, 0xC3}},
        {"mode 0 rotates right", {{0x03, 0x02}}, {0xF0, 0xF0, 0xF0, 0xF0}},
        {"mode 0 set/reset on planes 0 and 1", {{0x00, 0x01}, {0x01, 0x03}}, {0xFF, 0x00, 0xC3, 0xC3}},
        {"mode 0 ANDs with the latches", {{0x03, 0x08}}, {0x03, 0x03, 0x41, 0xC3}},
        {"mode 0 ORs with the latches", {{0x03, 0x10}}, {0xCF, 0xF3, 0xD7, 0xFF}},
        {"mode 0 XORs with the latches", {{0x03, 0x18}}, {0xCC, 0xF0, 0x96, 0x3C}},
        {"the bit mask keeps the latches' other bits", {{0x08, 0xF0}}, {0xCF, 0xC3, 0xC5, 0xCF}},
        {"mode 1 writes the latches", {{0x05, 0x01}}, {0x0F, 0x33, 0x55, 0xFF}},
        {"mode 2 spreads bit p over plane p", {{0x05, 0x02}}, {0xFF, 0xFF, 0x00, 0x00}},
        {"mode 3 masks set/reset with the byte", {{0x05, 0x03}, {0x00, 0x05}}, {0xCF, 0x30, 0xD7, 0x3C}},
    };
    machine.bios().set_video_mode(0x12);
    for (const Case& c : cases) {
        // The case before may have left another write mode, a rotation or a mask, and the start
        // values below must be stored unchanged, so all of these go back to plain before any plane
        // is written.
        gc(0x05, 0x00);
        for (const std::uint8_t i : {std::uint8_t{0x00}, std::uint8_t{0x01}, std::uint8_t{0x03}}) gc(i, 0x00);
        gc(0x08, 0xFF);
        const std::array<std::uint8_t, 4> start{0x0F, 0x33, 0x55, 0xFF};
        for (int p = 0; p < 4; ++p) {
            seq(0x02, static_cast<std::uint8_t>(1 << p));
            vga.write_window(0x40, start[static_cast<std::size_t>(p)]);
        }
        // The loop above ends with only plane 3 enabled; the tested write must reach all four.
        seq(0x02, 0x0F);
        // Read for its effect, not its value: it fills the latches from offset 40h. It has to come
        // after the start values are stored and before the write that combines with them.
        vga.read_window(0x40);
        for (const auto& [index, value] : c.graphics) gc(index, value);
        vga.write_window(0x80, 0xC3);
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(vga.plane(p)[0x80], c.planes[static_cast<std::size_t>(p)]) << c.name << ", plane " << p;
    }
}

// A run is the single accesses byte for byte, in every register state a
// program may leave: the copies taken where they allow change nothing.
TEST_F(VgaMemory, RunsWriteAndReadWhatTheSingleAccessesDo) {
    struct State {
        const char* name;
        std::uint8_t memory_mode, map_mask, write_mode, bit_mask;
    };
    const State states[] = {
        {"unchained, two planes", 0x06, 0x05, 0x00, 0xFF},
        {"unchained, all planes", 0x06, 0x0F, 0x00, 0xFF},
        {"chain-4", 0x0E, 0x0F, 0x00, 0xFF},
        {"write mode 1", 0x06, 0x0F, 0x01, 0xFF},
        {"a bit mask", 0x06, 0x0F, 0x00, 0x3C},
    };
    std::vector<std::uint8_t> run(300);
    // Zeros at every seventh place give the zero-skipping run bytes it must leave alone, such as
    // run[154] in its half.
    for (std::size_t i = 0; i < run.size(); ++i) run[i] = static_cast<std::uint8_t>(i % 7 == 0 ? 0 : i * 37 + 1);
    for (const State& st : states)
        for (const std::uint32_t offset : {0x1000u, 0xFFB0u}) {  // the second wraps at the window's end
            // The twin is new in each pass but the fixture's machine is reused, so both go through
            // the same mode set, which clears the planes, and the same registers before they are
            // compared.
            pc::Machine twin;
            pc::Vga& singles = twin.vga();
            for (pc::Machine* mm : {&machine, &twin}) {
                mm->bios().set_video_mode(0x12);
                pc::Vga* v = &mm->vga();
                v->port_out(0x3C4, 0x02);
                v->port_out(0x3C5, 0x0F);
                for (std::uint32_t o = 0; o < pc::Vga::plane_size; o += 3)
                    v->write_window(o, static_cast<std::uint8_t>(o));
                // These come after the fill, because under write mode 1 or a partial map mask the
                // fill itself would store something else. Each data port is the index port plus
                // one.
                const std::tuple<std::uint16_t, std::uint8_t, std::uint8_t> registers[] = {
                    {0x3C4, 0x04, st.memory_mode},
                    {0x3C4, 0x02, st.map_mask},
                    {0x3CE, 0x05, st.write_mode},
                    {0x3CE, 0x08, st.bit_mask}};
                for (const auto& [port, index, value] : registers) {
                    v->port_out(port, index);
                    v->port_out(static_cast<std::uint16_t>(port + 1), value);
                }
                v->read_window(0x2345);  // latches for write mode 1 and the bit mask
            }
            // From FFB0h the first run crosses the window's end after 80 of its 150 bytes, and the
            // second is handed offset 10046h, already past it. Both must wrap as single writes to
            // those offsets do.
            vga.write_window_run(offset, std::span(run).first(150));
            vga.write_window_run_skipping_zeros(offset + 150, std::span(run).subspan(150));
            // Zeros are left out only from byte 150 on; the plain run in the first half stores its
            // zeros.
            for (std::size_t i = 0; i < run.size(); ++i)
                if (i < 150 || run[i] != 0) singles.write_window(static_cast<std::uint32_t>(offset + i), run[i]);
            for (const std::uint8_t value :
                 std::to_array<std::uint8_t>({0x9C, 0x00})) {  // a string store over part of the run
                // Unlike the skipping run, a fill with 0 must write. From FFB0h it starts at FFD8h
                // and wraps after 40 of its 70 bytes.
                vga.fill_window_run(offset + 40, 70, value);
                for (std::uint32_t i = 40; i < 110; ++i) singles.write_window(offset + i, value);
            }
            // The whole planes are compared, not just the run's range, so a byte written outside
            // it fails as well.
            for (int p = 0; p < 4; ++p)
                ASSERT_TRUE(std::equal(vga.plane(p), vga.plane(p) + pc::Vga::plane_size, singles.plane(p)))
                    << st.name << " at " << offset << ", plane " << p;

            std::vector<std::uint8_t> read(run.size()), read_singly(run.size());
            vga.read_window_run(offset, read);
            for (std::size_t i = 0; i < run.size(); ++i)
                read_singly[i] = singles.read_window(static_cast<std::uint32_t>(offset + i));
            EXPECT_EQ(read, read_singly) << st.name << " at " << offset;
            // Both leave the latches of the last byte read: a latch copy shows it.
            for (pc::Vga* v : {&vga, &singles}) {
                v->port_out(0x3CE, 0x05);
                v->port_out(0x3CF, 0x01);
                v->write_window(0x10, 0);
            }
            for (int p = 0; p < 4; ++p) EXPECT_EQ(vga.plane(p)[0x10], singles.plane(p)[0x10]) << st.name;
        }
}

TEST_F(VgaMemory, IndexPortsReadBackTheIndexAndDataPortsTheRegister) {
    struct Case {
        std::uint16_t index_port;
        std::uint8_t index, value;
    };
    for (const Case c : {Case{0x3C4, 0x02, 0x05}, Case{0x3CE, 0x05, 0x40}, Case{0x3D4, 0x13, 0x28}}) {
        vga.port_out(c.index_port, c.index);
        vga.port_out(c.index_port + 1, c.value);
        EXPECT_EQ(vga.port_in(c.index_port), c.index);
        EXPECT_EQ(vga.port_in(c.index_port + 1), c.value);
    }
    // The start address is split over two CRTC registers, high byte at 0Ch and low byte at 0Dh:
    // 7Dh and 00h make 7D00h.
    vga.port_out(0x3D4, 0x0C);
    vga.port_out(0x3D5, 0x7D);
    vga.port_out(0x3D4, 0x0D);
    vga.port_out(0x3D5, 0x00);
    EXPECT_EQ(vga.start_address(), 0x7D00);
}

TEST_F(VgaMemory, ModeSetsClearMemoryUnlessAskedToKeepIt) {
    const auto fill_junk = [&] {
        // With chain-4 off and all planes enabled, one write reaches the same offset in all four
        // planes. The step of 1111h passes through 2222h and the text step of 111h through 222h,
        // the two places looked at after a mode set that keeps memory.
        seq(0x04, 0x06);
        seq(0x02, 0x0F);
        for (std::uint32_t o = 0; o < pc::Vga::plane_size; o += 0x1111) vga.write_window(o, 0x5A);
        for (std::uint32_t o = 0; o < pc::Vga::text_size; o += 0x111) vga.text_memory()[o] = 0x5A;
        // Through every other way into the planes, one plane at a time.
        const std::array<std::uint8_t, 3> junk{0x5A, 0x00, 0x5A};
        seq(0x02, 0x01);
        vga.write_window_run(0x3000, junk);
        seq(0x02, 0x02);
        vga.write_window_run_skipping_zeros(0x4000, junk);
        seq(0x02, 0x04);
        vga.fill_window_run(0x5000, 2, 0x5A);
        seq(0x04, 0x0E);
        seq(0x02, 0x0F);
        vga.write_window(0x6003, 0x5A);  // chained: plane 3
        seq(0x04, 0x06);
    };
    // It stops at the first wrong byte and gives one result per mode, where an expectation per
    // byte would flood the log.
    const auto planes_all = [&](std::uint8_t v) {
        for (int p = 0; p < 4; ++p)
            for (std::uint32_t o = 0; o < pc::Vga::plane_size; ++o)
                if (vga.plane(p)[o] != v) return false;
        return true;
    };
    for (std::uint8_t mode : std::to_array<std::uint8_t>({0x03, 0x12, 0x13})) {
        fill_junk();
        machine.bios().set_video_mode(mode);
        EXPECT_EQ(machine.bios().video_mode(), mode);
        EXPECT_TRUE(planes_all(0)) << "mode " << int(mode);
        // A cleared text screen is not zeros: each cell is a space, 20h, with attribute 07h in the
        // byte after it.
        if (mode == 0x03) {
            for (std::uint32_t o = 0; o < pc::Vga::text_size; o += 2) {
                ASSERT_EQ(vga.text_memory()[o], 0x20);
                ASSERT_EQ(vga.text_memory()[o + 1], 0x07);
            }
            EXPECT_EQ(vga.cursor_row(), 0);
            EXPECT_EQ(vga.cursor_column(), 0);
        }
        // The junk goes in again because the mode set just tested has cleared it.
        fill_junk();
        machine.bios().set_video_mode(mode, true);
        EXPECT_EQ(vga.plane(2)[0x2222], 0x5A);
        EXPECT_EQ(vga.text_memory()[0x222], 0x5A);
    }
}

TEST_F(VgaMemory, ModeSetsProgramTheirRegisters) {
    machine.bios().set_video_mode(0x13);
    EXPECT_EQ(vga.frame_mode(), pc::FrameMode::graphics);
    EXPECT_EQ(vga.sequencer(0x04), 0x0E);
    EXPECT_EQ(vga.crtc(0x13), 0x28);
    EXPECT_EQ(vga.crtc(0x14), 0x40);
    EXPECT_EQ(vga.crtc(0x17), 0xA3);
    EXPECT_EQ(vga.start_address(), 0);
    machine.bios().set_video_mode(0x12);
    EXPECT_EQ(vga.frame_mode(), pc::FrameMode::graphics);
    EXPECT_FALSE(vga.sequencer(0x04) & 0x08);
    machine.bios().set_video_mode(0x03);
    EXPECT_EQ(vga.frame_mode(), pc::FrameMode::text);
    // Text or graphics is the attribute mode control's bit 0, however it is set.
    vga.port_in(0x3DA);
    vga.port_out(0x3C0, 0x30);  // mode control, display on
    vga.port_out(0x3C0, 0x01);
    EXPECT_EQ(vga.frame_mode(), pc::FrameMode::graphics);
    vga.port_out(0x3C0, 0x30);
    // Bit 0 is clear in 0Ch, hence text; the 01h before had it set.
    vga.port_out(0x3C0, 0x0C);
    EXPECT_EQ(vga.frame_mode(), pc::FrameMode::text);
    // A mode the BIOS does not offer changes nothing.
    machine.bios().set_video_mode(0x6A);
    EXPECT_EQ(machine.bios().video_mode(), 0x03);
}

}  // namespace
