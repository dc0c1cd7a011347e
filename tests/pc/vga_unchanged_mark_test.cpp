// The "unchanged since the last scan-out" mark: which changes move the
// picture version on, and that two frames with one version show one picture.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "recording_display.h"
#include "register_writers.h"

namespace {

struct Shown {
    std::uint64_t version = 0;
    bool unchanged = false;
    std::vector<std::uint8_t> rgb;
};

// The kit's display, and beside each frame its picture and its mark.
struct Recorder {
    Recorder() {
        display.on_frame = [this](const test_kit::ShownFrame& shown, const pc::Vga& vga) {
            pc::Picture picture;
            vga.scan_out(shown.info.start, picture);
            frames.push_back({vga.picture_version(), vga.unchanged_since_last_scan_out(), std::move(picture.rgb)});
        };
    }
    test_kit::RecordingDisplay display;
    std::vector<Shown> frames;
};

void idle_until_frames(pc::Machine& m, const Recorder& recorder, std::size_t n) {
    recorder.display.idle_until_frames(m, n);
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
        {"an attribute register", [](pc::Machine& m) { (void)m.in8(0x3DA), m.out8(0x3C0, 0x01), m.out8(0x3C0, 0x05); },
         true},
        {"a mode set", [](pc::Machine& m) { test_kit::set_video_mode(m, 0x13); }, true},
    };
    for (const Case& c : cases) {
        Recorder recorder;
        pc::Machine m({}, &recorder.display);
        test_kit::set_video_mode(m, 0x13);
        for (std::uint32_t a = 0; a < 0x4000; ++a) m.write8(0xA0000 + a, static_cast<std::uint8_t>(a * 7));
        idle_until_frames(m, recorder, 3);
        c.act(m);
        // A start address written now is latched at the next retrace and shown after it.
        idle_until_frames(m, recorder, 6);
        const auto& f = recorder.frames;
        EXPECT_EQ(f[1].version, f[2].version) << c.what;
        EXPECT_EQ(f[2].version != f[4].version, c.changes) << c.what;
        EXPECT_EQ(f[4].version, f[5].version) << c.what;
        expect_the_mark_holds(recorder);
    }
}

TEST(VgaUnchangedMark, ATextScreenChangesWithTheCursorPhaseAlone) {
    Recorder recorder;
    pc::Machine m({}, &recorder.display);
    test_kit::set_video_mode(m, 0x03);
    m.write8(0xB8000, 'A');
    m.write8(0xB8001, 0x8F);  // blinking
    idle_until_frames(m, recorder, 40);
    expect_the_mark_holds(recorder);
    int changes = 0;
    for (std::size_t i = 1; i < recorder.frames.size(); ++i) changes += !recorder.frames[i].unchanged;
    EXPECT_GE(changes, 4);  // the cursor blinks every 8 frames
    EXPECT_LE(changes, 6);
}

TEST(VgaUnchangedMark, TheFirstFrameIsNeverMarkedUnchanged) {
    Recorder recorder;
    pc::Machine m({}, &recorder.display);
    idle_until_frames(m, recorder, 1);
    EXPECT_FALSE(recorder.frames[0].unchanged);
    EXPECT_NE(recorder.frames[0].version, 0u);
}

}  // namespace
