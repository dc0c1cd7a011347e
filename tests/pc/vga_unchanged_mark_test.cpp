// The "unchanged since the last scan-out" mark: which changes move the
// picture version on, and that two frames with one version show one picture.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace {

struct Shown {
    std::uint64_t version = 0;
    bool unchanged = false;
    std::vector<std::uint8_t> rgb;
};

class Recorder final : public pc::DisplaySink {
public:
    void frame_shown(const pc::FrameInfo& info, const pc::Vga& vga) override {
        pc::Picture picture;
        vga.scan_out(info.start, picture);
        frames.push_back({vga.picture_version(), vga.unchanged_since_last_scan_out(), std::move(picture.rgb)});
    }
    std::vector<Shown> frames;
};

void set_mode(pc::Machine& m, std::uint8_t mode) {
    pc::Registers r;
    r.set_ax(mode);
    m.int86(0x10, r);
}

void idle_until_frames(pc::Machine& m, const Recorder& display, std::size_t n) {
    while (display.frames.size() < n) m.idle();
}

// Every pair of frames with one version shows one picture, and the flag says
// exactly whether a frame kept the version of the one before.
void expect_the_mark_holds(const Recorder& display) {
    for (std::size_t i = 1; i < display.frames.size(); ++i) {
        const Shown &before = display.frames[i - 1], &now = display.frames[i];
        EXPECT_EQ(now.unchanged, now.version == before.version) << "frame " << i;
        if (now.version == before.version) {
            EXPECT_EQ(now.rgb, before.rgb) << "frame " << i;
        }
    }
}

struct Case {
    std::string what;
    std::function<void(pc::Machine&)> act;
    bool changes;
};

TEST(VgaUnchangedMark, NamesTheChangesTheScanOutCanShow) {
    const std::vector<Case> cases = {
        {"nothing", [](pc::Machine&) {}, false},
        {"map mask", [](pc::Machine& m) { m.out16(0x3C4, 0x0302); }, false},
        {"read map select", [](pc::Machine& m) { m.out16(0x3CE, 0x0204); }, false},
        {"DAC write index alone", [](pc::Machine& m) { m.out8(0x3C8, 7); }, false},
        {"reading memory and 3DAh", [](pc::Machine& m) { (void)m.read8(0xA0123), (void)m.in8(0x3DA); }, false},
        {"start address rewritten as it is", [](pc::Machine& m) { m.out16(0x3D4, 0x000C); }, false},
        {"a byte of video memory", [](pc::Machine& m) { m.write8(0xA0010, 0x2A); }, true},
        {"a byte off screen", [](pc::Machine& m) { m.write8(0xAFFFF, 0x2A); }, true},  // conservative
        {"a DAC component", [](pc::Machine& m) { m.out8(0x3C8, 0), m.out8(0x3C9, 0x3F); }, true},
        {"the start address", [](pc::Machine& m) { m.out16(0x3D4, 0x500D); }, true},
        {"the CRTC offset", [](pc::Machine& m) { m.out16(0x3D4, 0x1413); }, true},
        {"an attribute register", [](pc::Machine& m) { (void)m.in8(0x3DA), m.out8(0x3C0, 0x01), m.out8(0x3C0, 0x05); }, true},
        {"a mode set", [](pc::Machine& m) { set_mode(m, 0x13); }, true},
    };
    for (const Case& c : cases) {
        Recorder display;
        pc::Machine m({}, &display);
        set_mode(m, 0x13);
        for (std::uint32_t a = 0; a < 0x4000; ++a) m.write8(0xA0000 + a, static_cast<std::uint8_t>(a * 7));
        idle_until_frames(m, display, 3);
        c.act(m);
        // A start address written now is latched at the next retrace and shown after it.
        idle_until_frames(m, display, 6);
        const auto& f = display.frames;
        EXPECT_EQ(f[1].version, f[2].version) << c.what;
        EXPECT_EQ(f[2].version != f[4].version, c.changes) << c.what;
        EXPECT_EQ(f[4].version, f[5].version) << c.what;
        expect_the_mark_holds(display);
    }
}

TEST(VgaUnchangedMark, ATextScreenChangesWithTheCursorPhaseAlone) {
    Recorder display;
    pc::Machine m({}, &display);
    set_mode(m, 0x03);
    m.write8(0xB8000, 'A');
    m.write8(0xB8001, 0x8F);  // blinking
    idle_until_frames(m, display, 40);
    expect_the_mark_holds(display);
    int changes = 0;
    for (std::size_t i = 1; i < display.frames.size(); ++i) changes += !display.frames[i].unchanged;
    EXPECT_GE(changes, 4);   // the cursor blinks every 8 frames
    EXPECT_LE(changes, 6);
}

TEST(VgaUnchangedMark, TheFirstFrameIsNeverMarkedUnchanged) {
    Recorder display;
    pc::Machine m({}, &display);
    idle_until_frames(m, display, 1);
    EXPECT_FALSE(display.frames[0].unchanged);
    EXPECT_NE(display.frames[0].version, 0u);
}

}  // namespace
