// The DAC's read and write state machines and the BIOS default palettes.
#include <gtest/gtest.h>

#include <array>

#include "pc/bios.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace {

// Each test gets a new machine, so no index, half-written entry or palette carries over from one
// test to the next. The reference vga is bound from machine, so machine must stay declared before
// it.
struct VgaDac : ::testing::Test {
    pc::Machine machine;
    pc::Vga& vga = machine.vga();

    // The table is flat, three components to an entry, so entry 10 is read from elements 30 to 32.
    // Widening to int lets gtest print a mismatch as numbers, not characters.
    std::array<int, 3> entry(int i) const { return {vga.dac()[i * 3], vga.dac()[i * 3 + 1], vga.dac()[i * 3 + 2]}; }
};

TEST_F(VgaDac, ThreeWritesStoreAnEntryAndAdvanceTheIndex) {
    vga.port_out(0x3C8, 10);
    for (std::uint8_t v : std::to_array<std::uint8_t>({1, 2, 3, 4, 5, 6, 7})) vga.port_out(0x3C9, v);
    EXPECT_EQ(entry(10), (std::array<int, 3>{1, 2, 3}));
    EXPECT_EQ(entry(11), (std::array<int, 3>{4, 5, 6}));
    // The seventh byte is red of entry 12, held until its blue arrives.
    EXPECT_EQ(vga.port_in(0x3C8), 12);
    EXPECT_NE(entry(12)[0], 7);
}

// The first three bytes fill entry 255 and the next three go on into entry 0, which leaves the
// index at 1.
TEST_F(VgaDac, WriteIndexWrapsFrom255To0) {
    vga.port_out(0x3C8, 255);
    for (std::uint8_t v : std::to_array<std::uint8_t>({10, 20, 30, 40, 50, 60})) vga.port_out(0x3C9, v);
    EXPECT_EQ(entry(255), (std::array<int, 3>{10, 20, 30}));
    EXPECT_EQ(entry(0), (std::array<int, 3>{40, 50, 60}));
    EXPECT_EQ(vga.port_in(0x3C8), 1);
}

// Only 40h tells masking from clamping: its bits 0 to 5 are clear, so it must come out as 0, where
// a clamp would give 3Fh. FFh gives 3Fh either way.
TEST_F(VgaDac, ComponentsKeepSixBits) {
    vga.port_out(0x3C8, 0);
    for (std::uint8_t v : std::to_array<std::uint8_t>({0xFF, 0x40, 0x3F})) vga.port_out(0x3C9, v);
    EXPECT_EQ(entry(0), (std::array<int, 3>{0x3F, 0x00, 0x3F}));
}

TEST_F(VgaDac, ReadsReturnRedGreenBlueThenAdvanceAndWrap) {
    vga.port_out(0x3C8, 255);
    for (std::uint8_t v : std::to_array<std::uint8_t>({1, 2, 3, 4, 5, 6})) vga.port_out(0x3C9, v);
    vga.port_out(0x3C7, 255);
    std::array<int, 6> got{};
    // Each read moves the DAC on, so the six values are taken in order first and compared
    // afterwards.
    for (int& g : got) g = vga.port_in(0x3C9);
    EXPECT_EQ(got, (std::array<int, 6>{1, 2, 3, 4, 5, 6}));
}

// If the component counter ran on after the second index write, 11 would be stored as green beside
// the abandoned 9. The expected 11, 12, 13 needs the counter back at red.
TEST_F(VgaDac, SettingAnIndexRestartsItsComponentCounter) {
    vga.port_out(0x3C8, 5);
    vga.port_out(0x3C9, 9);  // red of entry 5, abandoned
    vga.port_out(0x3C8, 5);
    for (std::uint8_t v : std::to_array<std::uint8_t>({11, 12, 13})) vga.port_out(0x3C9, v);
    EXPECT_EQ(entry(5), (std::array<int, 3>{11, 12, 13}));

    vga.port_out(0x3C7, 5);
    EXPECT_EQ(vga.port_in(0x3C9), 11);
    vga.port_out(0x3C7, 5);
    EXPECT_EQ(vga.port_in(0x3C9), 11);  // red again, not green
}

// Entry 1 holds 4, 5, 6. Setting the write index to 2 must not move the reads off entry 1, and the
// write of a 7 between two reads must not advance their component: 4 is followed by 5.
TEST_F(VgaDac, ReadAndWriteIndicesAreSeparate) {
    vga.port_out(0x3C8, 0);
    for (std::uint8_t v : std::to_array<std::uint8_t>({1, 2, 3, 4, 5, 6})) vga.port_out(0x3C9, v);
    vga.port_out(0x3C7, 1);
    vga.port_out(0x3C8, 2);
    EXPECT_EQ(vga.port_in(0x3C9), 4);
    vga.port_out(0x3C9, 7);
    EXPECT_EQ(vga.port_in(0x3C9), 5);
}

// Port 3C7h reads back a state, not the index written to it: 3 after a read index was set, 0 after
// a write index.
TEST_F(VgaDac, StateTellsWhichIndexWasSetLast) {
    vga.port_out(0x3C7, 0);
    EXPECT_EQ(vga.port_in(0x3C7), 3);
    vga.port_out(0x3C8, 0);
    EXPECT_EQ(vga.port_in(0x3C7), 0);
}

TEST_F(VgaDac, APaletteLoadIsTheWritesOfAllItsComponents) {
    std::array<std::uint8_t, 768> palette{};
    // The first value past 63 is at i = 9: 66, which the DAC must keep as 2. The cast wraps at
    // 256, so i = 37 gives 6.
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i * 7 + 3);  // past 6 bits
    pc::Machine twin;
    pc::Vga& by_ports = twin.vga();
    for (pc::Vga* v : {&vga, &by_ports}) {
        v->port_out(0x3C8, 0x21);
        v->port_out(0x3C9, 0x01);  // a write left half done
        v->port_out(0x3C7, 0x05);  // the read index set last
    }
    // The load takes no index and must start at entry 0 whatever was set before. The twin does the
    // same by hand: index 0, then 768 bytes, which is 256 whole entries and brings the index round
    // to 0 again.
    vga.load_palette(palette);
    by_ports.port_out(0x3C8, 0x00);
    for (const std::uint8_t c : palette) by_ports.port_out(0x3C9, c);
    EXPECT_EQ(vga.dac(), by_ports.dac());
    for (const std::uint16_t port : std::to_array<std::uint16_t>({0x3C7, 0x3C8}))
        EXPECT_EQ(vga.port_in(port), by_ports.port_in(port)) << port;
    // Had either side been left waiting for a blue, this one byte would store an entry there and
    // the tables would differ.
    for (pc::Vga* v : {&vga, &by_ports}) v->port_out(0x3C9, 0x15);  // the next write starts at entry 0's red
    EXPECT_EQ(vga.dac(), by_ports.dac());

    pc::VgaDac dac;
    // The count is in entries, so 12 source bytes are used: 0 to 2 for entry 254, 3 to 5 for 255,
    // 6 to 8 for entry 0 and 9 to 11 for entry 1. Entry 2 starts at element 6 and must still be 0.
    dac.load(254, palette.data(), 4);  // wraps to entries 0 and 1
    EXPECT_EQ(dac.entries()[254 * 3], palette[0] & 0x3F);
    EXPECT_EQ(dac.entries()[255 * 3 + 2], palette[5] & 0x3F);
    EXPECT_EQ(dac.entries()[0], palette[6] & 0x3F);
    EXPECT_EQ(dac.entries()[5], palette[11] & 0x3F);
    EXPECT_EQ(dac.entries()[6], 0);
}

// The DAC's version moves on with every write that may store an entry (the
// data port, a palette load, a reset) and stands while the entries do.
TEST_F(VgaDac, TheVersionMovesOnWithEveryWriteThatMayStoreAnEntry) {
    std::uint64_t version = vga.dac_version();
    // Each call also takes the present version as the new base, so a check covers just the
    // accesses since the call before it.
    const auto moved = [&] {
        const bool on = vga.dac_version() != version;
        version = vga.dac_version();
        return on;
    };
    vga.port_out(0x3C8, 4);
    EXPECT_FALSE(moved()) << "an index";
    // Red and green move the version too, though nothing is stored until blue: a changed version
    // means the table may differ, not that it does.
    for (std::uint8_t v : std::to_array<std::uint8_t>({1, 2, 3})) {
        vga.port_out(0x3C9, v);
        EXPECT_TRUE(moved());
    }
    vga.port_out(0x3C7, 4);
    for (int i = 0; i < 3; ++i) vga.port_in(0x3C9);
    EXPECT_FALSE(moved()) << "reads";
    std::array<std::uint8_t, 768> palette{};
    vga.load_palette(palette);
    EXPECT_TRUE(moved());
    vga.reset();
    EXPECT_TRUE(moved()) << "a reset goes on from the versions before, never back to one of them";
}

TEST_F(VgaDac, ModeSetsLoadTheDefaultPalettes) {
    struct Case {
        int index, r, g, b;
    };
    machine.bios().set_video_mode(0x13);
    for (const Case c :
         {Case{0, 0, 0, 0},      Case{1, 0, 0, 42},    Case{6, 42, 21, 0},    Case{15, 63, 63, 63}, Case{16, 0, 0, 0},
          Case{23, 24, 24, 24},  Case{31, 63, 63, 63}, Case{32, 0, 0, 63},    Case{34, 31, 0, 63},  Case{40, 63, 0, 0},
          Case{44, 63, 63, 0},   Case{55, 0, 16, 63},  Case{56, 31, 31, 63},  Case{81, 49, 45, 63}, Case{104, 0, 0, 28},
          Case{129, 17, 14, 28}, Case{176, 0, 0, 16},  Case{247, 11, 12, 16}, Case{248, 0, 0, 0},   Case{255, 0, 0, 0}})
        EXPECT_EQ(entry(c.index), (std::array<int, 3>{c.r, c.g, c.b})) << "mode 13h entry " << c.index;
    machine.bios().set_video_mode(0x03);
    // The 64 EGA colours; the attribute controller maps text colour 6 to 14h.
    for (const Case c : {Case{0x01, 0, 0, 42}, Case{0x14, 42, 21, 0}, Case{0x07, 42, 42, 42}, Case{0x38, 21, 21, 21},
                         Case{0x3F, 63, 63, 63}})
        EXPECT_EQ(entry(c.index), (std::array<int, 3>{c.r, c.g, c.b})) << "mode 03h entry " << c.index;
    // Text colour 6 therefore shows DAC entry 14h, the brown (42, 21, 0) checked above, and colour
    // 15 shows entry 3Fh, white.
    EXPECT_EQ(vga.attribute(6), 0x14);
    EXPECT_EQ(vga.attribute(15), 0x3F);
}

}  // namespace
