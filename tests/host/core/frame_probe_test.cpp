// The inspection model on a machine set up by hand: the pixel under a point
// is the byte the program wrote there, the plane pictures outline the part
// on screen where the start address puts it, registers decode their bits,
// and what changed between two frames is marked, and only that.
#include <gtest/gtest.h>

#include <optional>

#include "host/core/frame_probe.h"
#include "host/core/probe_pictures.h"
#include "pc/machine.h"
#include "pc/ports.h"

namespace {

using namespace pc::port;

// Mode 13h unchained, as both programs set it.
void unchained_mode(pc::Machine& m) {
    pc::Registers r;
    r.set_ax(0x0013);
    m.int86(0x10, r);
    m.out16(sequencer_address, 0x0604);
    m.out16(crtc_address, 0x0014);
    m.out16(crtc_address, 0xE317);
}

void set_start(pc::Machine& m, std::uint16_t start) {
    m.out16(crtc_address, static_cast<std::uint16_t>((start & 0xFF00) | 0x0C));
    m.out16(crtc_address, static_cast<std::uint16_t>((start & 0x00FF) << 8 | 0x0D));
}

void set_entry(pc::Machine& m, std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    m.out8(dac_write_address, index);
    for (const std::uint8_t c : {r, g, b}) m.out8(dac_data, c);
}

const host::InspectedRegister& reg(const host::FrameInspection& f, const std::string& unit, const std::string& name) {
    for (const host::RegisterUnit& u : f.registers)
        if (u.name == unit)
            for (const host::InspectedRegister& r : u.registers)
                if (r.name == name) return r;
    throw std::runtime_error("no register " + unit + " " + name);
}

std::uint32_t rgb_at(const pc::Picture& p, int x, int y) {
    const std::uint8_t* d = p.rgb.data() + (static_cast<std::size_t>(y) * p.width + x) * 3;
    return std::uint32_t{d[0]} << 16 | std::uint32_t{d[1]} << 8 | d[2];
}

TEST(Inspection, ThePixelUnderAPointIsTheByteWrittenThere) {
    pc::Machine m;
    unchained_mode(m);
    constexpr std::uint16_t start = 16000;
    set_start(m, start);
    set_entry(m, 77, 63, 32, 0);
    // Pixel (x, y) of an unchained frame: plane x % 4 at start + 80 y + x / 4.
    struct Point {
        int x, y;
    };
    for (const Point p : {Point{0, 0}, Point{6, 0}, Point{319, 199}, Point{141, 37}}) {
        m.out16(sequencer_address, static_cast<std::uint16_t>((1u << (p.x % 4)) << 8 | 0x02));
        m.write8(0xA0000 + start + 80u * static_cast<std::uint32_t>(p.y) + static_cast<std::uint32_t>(p.x / 4), 77);
    }
    host::Inspector inspector;
    const pc::FrameInfo info{0, 0, pc::FrameMode::graphics, start};
    const host::FrameInspection f = inspector.inspect(info, m.vga(), nullptr, std::nullopt);
    for (const Point p : {Point{0, 0}, Point{6, 0}, Point{319, 199}, Point{141, 37}}) {
        const auto pixel = f.pixel_at(p.x, p.y);
        ASSERT_TRUE(pixel);
        EXPECT_EQ(pixel->colour, 77) << p.x << "," << p.y;
        EXPECT_EQ(pixel->plane, p.x % 4);
        EXPECT_EQ(pixel->address, start + 80u * static_cast<std::uint32_t>(p.y) + static_cast<std::uint32_t>(p.x / 4));
        EXPECT_EQ(pixel->entry.six, (std::array<std::uint8_t, 3>{63, 32, 0}));
        EXPECT_EQ(pixel->entry.eight, (std::array<std::uint8_t, 3>{255, 130, 0}));
    }
    EXPECT_FALSE(f.pixel_at(320, 0));
    EXPECT_FALSE(f.pixel_at(0, -1));
    EXPECT_NE(f.pixel_at(1, 0)->colour, 77);

    // The plane picture shows the byte four pixels wide at its place, inside the outline.
    const pc::Picture plane2 = host::plane_picture(f, 2);
    const int line = start / 80;  // the first line on screen
    EXPECT_EQ(plane2.width, 80 * 4 + 2);
    EXPECT_EQ(plane2.height, 65536 / 80 + 1 + 2);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(rgb_at(plane2, 1 + 1 * 4 + k, 1 + line), 0xFF8200u) << k;  // pixel (6, 0)
    EXPECT_EQ(rgb_at(plane2, 0, 1 + line + 100), 0xFFFFFFu) << "the outline's left side";
    EXPECT_EQ(rgb_at(plane2, 40, line), 0xFFFFFFu) << "its top, above the first line on screen";
    EXPECT_EQ(rgb_at(plane2, 40, 1 + line + 200), 0xFFFFFFu) << "its bottom, below the last";
    EXPECT_NE(rgb_at(plane2, 40, 1 + line - 2), 0xFFFFFFu);
}

TEST(Inspection, RegistersDecodeAndChangesAreMarked) {
    pc::Machine m;
    unchained_mode(m);
    set_start(m, 0);
    host::Inspector inspector;
    const pc::FrameInfo info{0, 0, pc::FrameMode::graphics, 0};
    const host::FrameInspection first = inspector.inspect(info, m.vga(), nullptr, std::nullopt);
    EXPECT_FALSE(first.has_previous);
    const host::InspectedRegister& memory_mode = reg(first, "Sequencer", "Memory Mode");
    EXPECT_EQ(memory_mode.value, 0x06);
    ASSERT_EQ(memory_mode.fields.size(), 3u);
    EXPECT_EQ(memory_mode.fields[2].name, "chain 4");
    EXPECT_EQ(memory_mode.fields[2].meaning, "off");
    EXPECT_EQ(memory_mode.fields[1].meaning, "on");  // odd/even disabled
    const host::InspectedRegister& mode = reg(first, "Graphics Controller", "Graphics Mode");
    EXPECT_EQ(mode.fields[0].meaning, "write mode 0");
    EXPECT_EQ(reg(first, "Attribute Controller", "Attribute Mode Control").fields[0].meaning, "graphics");

    // The next frame: one palette entry, the start address and the map mask move.
    set_entry(m, 9, 1, 2, 3);
    set_start(m, 0x3E80);
    m.out16(sequencer_address, 0x0402);
    const host::FrameInspection second =
        inspector.inspect({1, 0, pc::FrameMode::graphics, 0x3E80}, m.vga(), nullptr, std::nullopt);
    EXPECT_TRUE(second.has_previous);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(second.dac[static_cast<std::size_t>(i)].changed, i == 9) << i;
    std::vector<std::string> changed;
    for (const host::RegisterUnit& u : second.registers)
        for (const host::InspectedRegister& r : u.registers)
            if (r.changed) changed.push_back(u.name + " " + r.name);
    EXPECT_EQ(changed, (std::vector<std::string>{"CRTC Start Address High", "CRTC Start Address Low",
                                                 "Sequencer Map Mask", "DAC DAC Address Write Mode"}));
    // A frame that does not follow the one inspected (a seek, a clip) has nothing to mark against.
    const host::FrameInspection later =
        inspector.inspect({5, 0, pc::FrameMode::graphics, 0x3E80}, m.vga(), nullptr, std::nullopt);
    EXPECT_FALSE(later.has_previous);
    const host::DerivedValue& start = second.registers.front().derived.front();
    EXPECT_EQ(start.name, "start address");
    EXPECT_EQ(start.value, 0x3E80u);
    EXPECT_TRUE(start.changed);
}

TEST(Inspection, TheTextScreensPixelIsItsCellsColour) {
    pc::Machine m;  // the BIOS leaves mode 03h
    std::uint8_t* text = m.vga().text_memory();
    // Row 2, column 5: a full block in light cyan on blue.
    text[(2 * 80 + 5) * 2] = 0xDB;
    text[(2 * 80 + 5) * 2 + 1] = 0x1B;
    host::Inspector inspector;
    const host::FrameInspection f = inspector.inspect({0, 0, pc::FrameMode::text, 0}, m.vga(), nullptr, std::nullopt);
    ASSERT_EQ(f.width, 640);
    const auto inside = f.pixel_at(5 * 8 + 3, 2 * 16 + 7);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->address, (2u * 80 + 5) * 2);
    EXPECT_EQ(inside->colour, m.vga().attribute(0x0B) & 0x3F);
    const auto outside = f.pixel_at(4 * 8 + 3, 2 * 16 + 7);  // the cell before: blank, black
    EXPECT_EQ(outside->colour, m.vga().attribute(0x00) & 0x3F);
}

}  // namespace
