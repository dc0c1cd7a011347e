/*
 * Checks the video code by the exact port writes it makes and by the VGA state they leave. A test
 * records the bus around a call, keeps the writes, strips them to port and value, and compares
 * them in order; planes, registers or the DAC are then read to confirm the effect. The page flip
 * test also runs the frame timer and the fade-out, which the flip drives together.
 */
#include <gtest/gtest.h>

#include <vector>

#include "invite/extender/extender.h"
#include "invite/services/fade_out.h"
#include "invite/services/frame_timer.h"
#include "invite/music/sound_system.h"
#include "invite/services/video.h"

namespace {

struct VideoFixture : ::testing::Test {
    pc::Machine m;
    invite::Extender ext{m, " /s1"};
    invite::SoundSystem sound{ext};
    invite::FrameTimer timer{m, ext};
    int shutdowns = 0;
    // Only counts and returns, so a fade-out that reached its end would not leave the test.
    invite::FadeOut fade{m, sound, [this] { ++shutdowns; }};
    invite::Video video{m, ext, timer, fade};

    std::vector<pc::PortAccess> writes() {
        std::vector<pc::PortAccess> w;
        for (const pc::PortAccess& a : m.bus().recorded())
            if (a.write) w.push_back(a);
        return w;
    }
};

// Drops time and width, so a comparison does not depend on when an access happened.
std::vector<std::pair<std::uint16_t, std::uint16_t>> ports_and_values(const std::vector<pc::PortAccess>& accesses) {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> out;
    for (const pc::PortAccess& a : accesses) out.emplace_back(a.port, a.value);
    return out;
}

TEST_F(VideoFixture, ModeSetIsTwoBiosCallsThenFourSixteenBitOuts) {
    std::vector<std::uint16_t> bios_calls;
    const pc::FarPointer bios = m.real_mode_vector(0x10);
    // Takes the place of the BIOS video interrupt, notes AX and passes the call on; without that
    // the mode would not be set and the register checks below would fail.
    m.set_real_mode_vector(0x10, m.place_rom_routine([&](pc::Registers& r) {
        bios_calls.push_back(r.ax());
        EXPECT_TRUE(writes().empty()) << "register writes before the BIOS calls";
        m.call_real_mode(bios, r);
    }));
    m.bus().start_recording();
    video.set_video_mode();
    m.bus().stop_recording();
    // Function 00h with mode 12h, then with mode 13h.
    EXPECT_EQ(bios_calls, (std::vector<std::uint16_t>{0x0012, 0x0013}));
    std::vector<pc::PortAccess> w = writes();
    // A 16-bit write to an index port sets index and data together, low byte first: 0604h at 3C4h
    // puts 06h in sequencer register 4.
    std::erase_if(w, [](const pc::PortAccess& a) { return a.width != 16; });  // the BIOS's own
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> expected = {
        {0x3C4, 0x0604}, {0x3CE, 0x4005}, {0x3D4, 0x0014}, {0x3D4, 0xE317}};
    EXPECT_EQ(ports_and_values(w), expected);
    EXPECT_EQ(m.vga().sequencer(4), 0x06);
    EXPECT_EQ(m.vga().graphics(5), 0x40);
    EXPECT_EQ(m.vga().crtc(0x14), 0x00);
    EXPECT_EQ(m.vga().crtc(0x17), 0xE3);
    // The register counts in units of two bytes, so 28h is 40 * 2 = 80 bytes in each plane, or 320
    // pixels over four planes.
    EXPECT_EQ(m.vga().crtc(0x13), 0x28);  // the BIOS's 80 bytes a line stay
    EXPECT_EQ(m.vga().start_address(), 0);
}

TEST_F(VideoFixture, DisplayStartIsHighByteThenLowByte) {
    video.set_video_mode();
    // Recording starts after the mode set, whose own writes would otherwise be in the list.
    m.bus().start_recording();
    video.set_display_start(0x7D00);
    // CRTC register 0Ch takes the high byte 7Dh and register 0Dh the low byte 00h.
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> expected = {{0x3D4, 0x7D0C}, {0x3D4, 0x000D}};
    EXPECT_EQ(ports_and_values(writes()), expected);
    EXPECT_EQ(m.vga().start_address(), 0x7D00);
}

TEST_F(VideoFixture, PlanarCopyPutsPixelXInPlaneXMod4) {
    video.set_video_mode();
    std::vector<std::uint8_t> picture(320 * 200);
    // 251 shares no factor with 4 or 320, so a pixel in the wrong plane or line shows up as a
    // wrong value.
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i % 251);
    picture[320 * 199 + 319] = 0xEE;
    m.bus().start_recording();
    video.planar_copy(picture, 320, 200, 0x7D00);
    // One map mask write per plane.
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> expected = {
        {0x3C4, 0x0102}, {0x3C4, 0x0202}, {0x3C4, 0x0402}, {0x3C4, 0x0802}};
    EXPECT_EQ(ports_and_values(writes()), expected);
    // 7D00h + 80 * 199 + 319 / 4 is 32000 + 15920 + 79 = 47999, or BB7Fh, and 319 mod 4 is plane
    // 3.
    EXPECT_EQ(m.vga().plane(3)[0xBB7F], 0xEE);  // pixel (319, 199) of page 7D00h
    for (int y : {0, 28, 199})
        for (int x : {0, 1, 2, 3, 72, 318})
            EXPECT_EQ(m.vga().plane(x % 4)[0x7D00 + 80 * y + x / 4], picture[static_cast<std::size_t>(320 * y + x)]);
    // The first pixel of that page's fire window: plane 0, offset 85D2h.
    EXPECT_EQ(m.vga().plane(0)[0x7D00 + invite::Video::fire_window_offset], picture[320 * 28 + 72]);
}

TEST_F(VideoFixture, AllFourPlanesTakeOneByteWithMaskF) {
    video.set_video_mode();
    video.select_planes(0x0F);
    video.write(invite::Video::fire_window_offset, 0x2B);  // pixels 72..75 of line 28
    for (int p = 0; p < 4; ++p) EXPECT_EQ(m.vga().plane(p)[0x8D2], 0x2B);
    // Mask 04h opens plane 2 alone, so plane 1 must keep the byte written before.
    video.select_planes(0x04);
    video.write(0x8D2, 0x11);
    EXPECT_EQ(m.vga().plane(2)[0x8D2], 0x11);
    EXPECT_EQ(m.vga().plane(1)[0x8D2], 0x2B);
}

TEST_F(VideoFixture, PaletteEntriesGoStraightToTheDac) {
    m.bus().start_recording();
    const std::vector<std::uint8_t> rgb = {1, 2, 3, 60, 61, 62};
    video.set_palette_entries(0x29, rgb);
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> expected = {
        {0x3C8, 0x29}, {0x3C9, 1}, {0x3C9, 2}, {0x3C9, 3}, {0x3C9, 60}, {0x3C9, 61}, {0x3C9, 62}};
    EXPECT_EQ(ports_and_values(writes()), expected);
    // Component 4 is the green of the second entry, 2Ah, which shows that the index moved on after
    // three bytes.
    EXPECT_EQ(m.vga().dac()[0x29 * 3 + 4], 61);
}

TEST_F(VideoFixture, PageFlipShowsTheLastDrawnPageAfterAFreshFrameAndToggles) {
    video.set_video_mode();
    timer.install();
    EXPECT_EQ(video.draw_page(), 0);
    std::vector<std::uint16_t> shown;
    for (int i = 0; i < 4; ++i) {
        // Busy past a counter change: the flip still waits for a fresh one.
        timer.wait_for_next_frame();
        // The loop below lets the counter reach c + 1 unseen by the timer's wait. A plain wait
        // would then return at once; the flip has to go on to c + 2.
        const std::uint32_t c = timer.frame_counter();
        while (timer.frame_counter() == c) m.in8(0x80);
        video.page_flip_step();
        EXPECT_EQ(timer.frame_counter(), c + 2);
        shown.push_back(m.vga().start_address());
    }
    // A flip shows the page that was being drawn and makes the other one the draw page, so four
    // flips end where they began.
    EXPECT_EQ(shown, (std::vector<std::uint16_t>{0x0000, 0x7D00, 0x0000, 0x7D00}));
    EXPECT_EQ(video.draw_page(), 0);
    // The flips so far took no fade-out step, because no fade had been started.
    EXPECT_EQ(fade.steps_left(), 64);

    fade.start_fade_out();
    video.page_flip_step();
    EXPECT_EQ(fade.steps_left(), 63);  // a running fade-out takes one step a flip
    EXPECT_EQ(video.draw_page(), 0x7D00);
}

}  // namespace
