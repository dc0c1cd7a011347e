// Planar memory through the A0000h window, register index read-back and
// what the BIOS mode sets leave behind.
#include <gtest/gtest.h>

#include <array>
#include "pc/vga.h"

namespace {

struct VgaMemory : ::testing::Test {
    pc::Clock clock;
    pc::Vga vga{clock};

    void seq(std::uint8_t index, std::uint8_t value) {
        vga.port_out(0x3C4, index);
        vga.port_out(0x3C5, value);
    }
    void gc(std::uint8_t index, std::uint8_t value) {
        vga.port_out(0x3CE, index);
        vga.port_out(0x3CF, value);
    }
};

TEST_F(VgaMemory, EachMapMaskWritesExactlyItsPlanes) {
    vga.set_mode(0x12);  // chain-4 off
    for (std::uint8_t mask = 0; mask < 16; ++mask) {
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

TEST_F(VgaMemory, ReadMapSelectPicksThePlaneThatIsRead) {
    vga.set_mode(0x12);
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
    vga.set_mode(0x13);
    ASSERT_TRUE(vga.sequencer(0x04) & 0x08);
    for (std::uint32_t a = 0; a < 8; ++a) vga.write_window(0x100 + a, static_cast<std::uint8_t>(a + 1));
    // Offset a is plane a & 3 at a >> 2, whatever the map mask says.
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(vga.plane(p)[0x40], p + 1);
        EXPECT_EQ(vga.plane(p)[0x41], p + 5);
    }
    for (std::uint32_t a = 0; a < 8; ++a) EXPECT_EQ(vga.read_window(0x100 + a), a + 1);
}

TEST_F(VgaMemory, IndexPortsReadBackTheIndexAndDataPortsTheRegister) {
    struct Case { std::uint16_t index_port; std::uint8_t index, value; };
    for (const Case c : {Case{0x3C4, 0x02, 0x05}, Case{0x3CE, 0x05, 0x40}, Case{0x3D4, 0x13, 0x28}}) {
        vga.port_out(c.index_port, c.index);
        vga.port_out(c.index_port + 1, c.value);
        EXPECT_EQ(vga.port_in(c.index_port), c.index);
        EXPECT_EQ(vga.port_in(c.index_port + 1), c.value);
    }
    vga.port_out(0x3D4, 0x0C);
    vga.port_out(0x3D5, 0x7D);
    vga.port_out(0x3D4, 0x0D);
    vga.port_out(0x3D5, 0x00);
    EXPECT_EQ(vga.start_address(), 0x7D00);
}

TEST_F(VgaMemory, ModeSetsClearMemoryUnlessAskedToKeepIt) {
    const auto fill_junk = [&] {
        seq(0x04, 0x06);
        seq(0x02, 0x0F);
        for (std::uint32_t o = 0; o < pc::Vga::plane_size; o += 0x1111) vga.write_window(o, 0x5A);
        for (std::uint32_t o = 0; o < pc::Vga::text_size; o += 0x111) vga.text_memory()[o] = 0x5A;
    };
    const auto planes_all = [&](std::uint8_t v) {
        for (int p = 0; p < 4; ++p)
            for (std::uint32_t o = 0; o < pc::Vga::plane_size; ++o)
                if (vga.plane(p)[o] != v) return false;
        return true;
    };
    for (std::uint8_t mode : std::to_array<std::uint8_t>({0x03, 0x12, 0x13})) {
        fill_junk();
        vga.set_mode(mode);
        EXPECT_EQ(vga.mode(), mode);
        EXPECT_TRUE(planes_all(0)) << "mode " << int(mode);
        if (mode == 0x03) {
            for (std::uint32_t o = 0; o < pc::Vga::text_size; o += 2) {
                ASSERT_EQ(vga.text_memory()[o], 0x20);
                ASSERT_EQ(vga.text_memory()[o + 1], 0x07);
            }
            EXPECT_EQ(vga.cursor_row(), 0);
            EXPECT_EQ(vga.cursor_column(), 0);
        }
        fill_junk();
        vga.set_mode(mode, true);
        EXPECT_EQ(vga.plane(2)[0x2222], 0x5A);
        EXPECT_EQ(vga.text_memory()[0x222], 0x5A);
    }
}

TEST_F(VgaMemory, ModeSetsProgramTheirRegisters) {
    vga.set_mode(0x13);
    EXPECT_EQ(vga.frame_mode(), pc::FrameMode::graphics);
    EXPECT_EQ(vga.sequencer(0x04), 0x0E);
    EXPECT_EQ(vga.crtc(0x13), 0x28);
    EXPECT_EQ(vga.crtc(0x14), 0x40);
    EXPECT_EQ(vga.crtc(0x17), 0xA3);
    EXPECT_EQ(vga.start_address(), 0);
    vga.set_mode(0x12);
    EXPECT_EQ(vga.frame_mode(), pc::FrameMode::graphics);
    EXPECT_FALSE(vga.sequencer(0x04) & 0x08);
    vga.set_mode(0x03);
    EXPECT_EQ(vga.frame_mode(), pc::FrameMode::text);
    // A mode the BIOS does not offer changes nothing.
    vga.set_mode(0x6A);
    EXPECT_EQ(vga.mode(), 0x03);
}

}  // namespace
