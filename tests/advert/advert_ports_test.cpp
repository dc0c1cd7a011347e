// What the advert says to the hardware, access by access, and what its
// direct plane loops leave in video memory: start-up and one frame in the
// order the registers must see them; a drawn page that touches nothing but
// its own 16000 bytes of each plane; ESC seen only while it is the last key
// byte at a poll.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "advert/advert.h"
#include "pc/bios.h"
#include "pc/machine.h"
#include "recording_display.h"

namespace {

bool is_program_port(std::uint16_t port) {
    switch (port) {
    case 0x60:
    case 0x3C4:
    case 0x3C8:
    case 0x3C9:
    case 0x3CE:
    case 0x3D4:
    case 0x3DA: return true;
    default: return false;
    }
}

std::vector<pc::PortAccess> program_accesses(pc::Machine& m) {
    std::vector<pc::PortAccess> out;
    for (const auto& a : m.bus().recorded())
        if (is_program_port(a.port)) out.push_back(a);
    return out;
}

// Consumes the next access and checks it is this write.
::testing::AssertionResult next_write(const std::vector<pc::PortAccess>& log, std::size_t& i, std::uint16_t port,
                                      std::uint16_t value, std::uint8_t width) {
    if (i >= log.size()) return ::testing::AssertionFailure() << "access " << i << ": log ends";
    const auto& a = log[i++];
    if (!a.write || a.port != port || a.value != value || a.width != width)
        return ::testing::AssertionFailure() << "access " << i - 1 << ": " << (a.write ? "out" : "in") << int{a.width}
                                             << " " << std::hex << a.port << " = " << a.value << ", expected out"
                                             << std::dec << int{width} << " " << std::hex << port << " = " << value;
    return ::testing::AssertionSuccess();
}

TEST(AdvertPorts, StartUpThenOneFrameInRegisterOrder) {
    pc::Machine m;
    advert::Advert a;
    m.bus().start_recording();
    a.start_up(m);
    EXPECT_EQ(m.bios().video_mode(), 0x13) << "the mode is set through the BIOS first";
    a.frame(m);
    m.bus().stop_recording();
    const auto log = program_accesses(m);
    std::size_t i = 0;

    // The DAC from colour 0: the palette, then black for colours 65..255.
    ASSERT_TRUE(next_write(log, i, 0x3C8, 0, 8));
    const auto palette = advert::advert_palette();
    for (int k = 0; k < 768; ++k)
        ASSERT_TRUE(next_write(log, i, 0x3C9, k < 195 ? palette[static_cast<std::size_t>(k)] : 0, 8)) << "byte " << k;
    // Unchain: memory mode 06h, underline location 00h, mode control E3h.
    ASSERT_TRUE(next_write(log, i, 0x3C4, 0x0604, 16));
    ASSERT_TRUE(next_write(log, i, 0x3D4, 0x0014, 16));
    ASSERT_TRUE(next_write(log, i, 0x3D4, 0xE317, 16));

    // Five bands, each polling port 60h before its four planes.
    for (int band = 0; band < 5; ++band) {
        ASSERT_LT(i, log.size());
        EXPECT_FALSE(log[i].write);
        EXPECT_EQ(log[i].port, 0x60) << "band " << band;
        ++i;
        for (int p = 0; p < 4; ++p)
            ASSERT_TRUE(next_write(log, i, 0x3C4, static_cast<std::uint16_t>((1 << p) << 8 | 2), 16));
    }
    // The text layer: map mask and read map select on each plane.
    for (int p = 0; p < 4; ++p) {
        ASSERT_TRUE(next_write(log, i, 0x3C4, static_cast<std::uint16_t>((1 << p) << 8 | 2), 16));
        ASSERT_TRUE(next_write(log, i, 0x3CE, static_cast<std::uint16_t>(p << 8 | 4), 16));
    }
    // Wait for the visible part, start address high then low, then the end
    // of any retrace and the start of the next one.
    std::size_t reads = 0;
    while (i < log.size() && log[i].port == 0x3DA && !log[i].write) ++i, ++reads;
    ASSERT_GE(reads, 1u);
    EXPECT_EQ(log[i - 1].value & 0x01, 0) << "the start address is written while the display draws";
    for (std::size_t k = i - reads; k + 1 < i; ++k)
        EXPECT_NE(log[k].value & 0x01, 0) << "the wait stops at the first clear bit 0";
    ASSERT_TRUE(next_write(log, i, 0x3D4, 0x000C, 16));
    ASSERT_TRUE(next_write(log, i, 0x3D4, 0x000D, 16));
    std::vector<int> retrace_bits;
    for (; i < log.size(); ++i) {
        ASSERT_EQ(log[i].port, 0x3DA);
        retrace_bits.push_back(log[i].value & 0x08 ? 1 : 0);
    }
    ASSERT_GE(retrace_bits.size(), 2u);
    EXPECT_EQ(retrace_bits.back(), 1) << "the frame ends at the first read in the retrace";
    EXPECT_EQ(retrace_bits[retrace_bits.size() - 2], 0);
    EXPECT_EQ(std::count(retrace_bits.begin(), retrace_bits.end() - 1, 1), 0)
        << "no retrace was taken before the visible part";
    EXPECT_EQ(a.page_index(), 1);
}

// Each plane after draw_page: the page drawn is every byte of the bands plus
// the layer; the other page and the memory past both pages keep the fill.
TEST(AdvertPorts, TheDrawnPageIsAllThatChangesInVideoMemory) {
    pc::Machine m;
    advert::Advert a;
    a.start_up(m);
    for (int page = 0; page < 2; ++page) {
        for (int p = 0; p < 4; ++p) {
            m.out16(0x3C4, static_cast<std::uint16_t>((1 << p) << 8 | 0x02));  // map mask: plane p
            for (std::uint32_t o = 0; o < pc::Vga::plane_size; ++o)
                m.vga().write_window(o, static_cast<std::uint8_t>(o * 7 + p * 13 + 1));
        }
        ASSERT_EQ(a.page_index(), page);
        a.draw_page(m);
        const std::uint32_t base = 16000u * static_cast<std::uint32_t>(page);
        const int offset = (a.tile_offset() + 79) % 80;
        const int top = 76 + advert::bounce_table()[static_cast<std::size_t>(a.page_timer() - 1)] / 80;
        for (int p = 0; p < 4; ++p)
            for (std::uint32_t o = 0; o < pc::Vga::plane_size; ++o) {
                int expected = static_cast<std::uint8_t>(o * 7 + p * 13 + 1);
                if (o >= base && o < base + 16000) {
                    const int y = static_cast<int>(o - base) / 80, x = static_cast<int>(o - base) % 80 * 4 + p;
                    const bool tile_a = (y / 40) % 2 == 0;
                    const int tx = tile_a ? (x + offset) % 80 : (x + 80 - offset) % 80;
                    expected =
                        (tile_a ? advert::tile_a() : advert::tile_b())[static_cast<std::size_t>((y % 40) * 80 + tx)];
                    const int ly = y - top, lx = x - 4;
                    if (ly >= 0 && ly < 48 && lx >= 0)
                        expected += a.text_layer()[static_cast<std::size_t>(ly * 320 + lx)];
                }
                ASSERT_EQ(m.vga().plane(p)[o], expected & 0xFF) << "page " << page << " plane " << p << " offset " << o;
            }
        a.show_page(m);
    }
}

// Runs the advert to its end and returns the frames shown: `mid_frame`
// arrives 3 ms after frame 5 is shown, between two frames' polls, and ESC
// alone when frame 10 is shown, just before the next frame polls.
std::uint64_t frames_until_exit(const std::vector<std::uint8_t>& mid_frame) {
    test_kit::RecordingDisplay sink;
    pc::Machine m({}, &sink);
    const auto event = m.add_event([&] {
        for (std::uint8_t b : mid_frame) m.keyboard().deliver(b);
    });
    sink.on_frame = [&](const test_kit::ShownFrame& shown, const pc::Vga&) {
        const pc::FrameInfo& info = shown.info;
        if (info.number == 5) m.arm(event, m.now() + 3000 * pc::ps_per_us);
        if (info.number == 10) m.keyboard().deliver(0x01);
        if (info.number > 200) throw std::runtime_error("no exit");
    };
    advert::Advert a;
    std::optional<int> rc;
    try {
        a.run(m);
    } catch (const pc::ProgramExit& e) {
        rc = e.return_code;
    }
    EXPECT_EQ(rc, 0);
    return sink.shown;
}

TEST(AdvertPorts, EscIsSeenOnlyWhileItIsTheLastKeyByteAtAPoll) {
    // ESC alone mid-frame after frame 5: the first poll after the retrace
    // of frame 6 sees it, and 62 more frames show the fade (its 63rd step
    // comes after the last of them), as ESC delivered at frame 10 gives 11 + 62.
    EXPECT_EQ(frames_until_exit({0x01}), 7u + 62u);
    // ESC then another key event before the poll: hidden until frame 10.
    EXPECT_EQ(frames_until_exit({0x01, 0x1E}), 11u + 62u);
    EXPECT_EQ(frames_until_exit({0x01, 0x81}), 11u + 62u);
    // Other keys do nothing.
    EXPECT_EQ(frames_until_exit({0x1E, 0x9E}), 11u + 62u);
}

}  // namespace
