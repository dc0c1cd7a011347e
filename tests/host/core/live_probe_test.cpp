// The live inspection a frontend's inspector draws: closed it inspects
// nothing and leaves the bus untapped; opened between two frames it
// inspects the frame that went out last at once and every frame after it,
// changes marked against the one before, the tap attached once; a new
// machine has no frame before. And the pixels of a palette entry, lit.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "host/core/entry_pixels.h"
#include "host/core/live_probe.h"
#include "pc/machine.h"
#include "pc/ports.h"

namespace {

using namespace pc::port;

struct Rig {
    pc::Machine machine;
    pc::BusTap tap;
    host::ProgramMusic music;
    int attached = 0;
    host::LiveInspection live{tap, music, [this] {
                                  ++attached;
                                  machine.attach_tap(&tap);
                              }};
    host::RenderedPicture rendered;
    std::uint64_t next = 0;

    Rig() {
        pc::Registers r;
        r.set_ax(0x0013);
        machine.int86(0x10, r);
    }
    void frame() {
        const pc::FrameInfo info{next++, 0, pc::FrameMode::graphics, 0};
        live.frame(host::ShownFrame(info, machine.vga(), rendered));
    }
    void set_entry(std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        machine.out8(dac_write_address, index);
        for (const std::uint8_t c : {r, g, b}) machine.out8(dac_data, c);
    }
};

const host::FrameInspection& shown(const Rig& rig) {
    if (!rig.live.latest()) throw std::runtime_error("nothing inspected");
    return *rig.live.latest();
}

TEST(LiveInspection, FollowsTheFramesOnlyWhileOpen) {
    Rig rig;
    rig.frame();
    rig.frame();
    EXPECT_EQ(rig.live.latest(), nullptr);
    EXPECT_EQ(rig.attached, 0) << "closed, the bus stays untapped";

    rig.live.open(true);
    ASSERT_NE(rig.live.latest(), nullptr) << "opened between frames: the frame shown, at once";
    EXPECT_EQ(shown(rig).info.number, 1u);
    EXPECT_EQ(rig.attached, 1);

    rig.set_entry(9, 63, 0, 0);
    const std::uint64_t before = rig.live.generation();
    rig.frame();
    const host::FrameInspection& f = shown(rig);
    EXPECT_EQ(f.info.number, 2u);
    EXPECT_GT(rig.live.generation(), before);
    EXPECT_TRUE(f.has_previous);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(f.dac[static_cast<std::size_t>(i)].changed, i == 9) << i;

    rig.live.open(false);
    EXPECT_EQ(rig.live.latest(), nullptr);
    rig.frame();
    EXPECT_EQ(rig.live.latest(), nullptr);
    rig.live.open(true);
    EXPECT_EQ(shown(rig).info.number, 3u);
    EXPECT_EQ(rig.attached, 1) << "the tap is attached once";

    // A seek's new machine: no frame before it, nothing from the old card.
    rig.live.machine_started();
    rig.live.open(false);
    rig.live.open(true);
    EXPECT_EQ(rig.live.latest(), nullptr) << "nothing went out of the new machine yet";
    rig.frame();
    ASSERT_NE(rig.live.latest(), nullptr);
    EXPECT_FALSE(shown(rig).has_previous);
}

TEST(LiveInspection, TheEntrysPixelsAreThoseThatShowIt) {
    Rig rig;
    // Mode 13h, chained: pixel (x, y) is the byte at A0000h + 320 y + x.
    const std::pair<int, int> points[] = {{0, 0}, {319, 0}, {17, 99}, {319, 199}};
    for (const auto& [x, y] : points) rig.machine.write8(0xA0000 + static_cast<std::uint32_t>(320 * y + x), 42);
    rig.frame();
    rig.live.open(true);
    const std::vector<std::uint8_t> lit = host::pixels_of_entry(shown(rig), 42);
    ASSERT_EQ(lit.size(), 320u * 200u);
    EXPECT_EQ(std::count(lit.begin(), lit.end(), 1), 4);
    for (const auto& [x, y] : points) EXPECT_EQ(lit[static_cast<std::size_t>(320 * y + x)], 1) << x << "," << y;
}

}  // namespace
