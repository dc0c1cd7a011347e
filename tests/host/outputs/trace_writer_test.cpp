// The trace's pictures and lines: the CRC read off the scan-out is that of
// the picture rendered, in every mode; a trace written frame by frame is the
// lines trace_line makes of each frame, whatever the pictures and the DAC
// did in between; a stream keeps what it was sent.
#include "host/outputs/trace_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

#include "pc/bios.h"
#include "pc/machine.h"
#include "scratch_folder.h"

namespace {

struct TraceTest : ::testing::Test {
    pc::Machine machine;
    pc::Vga& vga = machine.vga();
    std::mt19937 random{32};

    void seq(std::uint8_t index, std::uint8_t value) {
        vga.port_out(0x3C4, index);
        vga.port_out(0x3C5, value);
    }
    void crtc(std::uint8_t index, std::uint8_t value) {
        vga.port_out(0x3D4, index);
        vga.port_out(0x3D5, value);
    }
    std::uint8_t any() { return static_cast<std::uint8_t>(random()); }
    // Every byte of the planes, the text memory and the DAC.
    void fill() {
        for (int p = 0; p < 4; ++p) {
            seq(0x02, static_cast<std::uint8_t>(1 << p));
            for (std::uint32_t a = 0; a < pc::Vga::plane_size; ++a) vga.write_window(a, any());
        }
        seq(0x02, 0x0F);
        for (std::uint32_t a = 0; a < pc::Vga::text_size; ++a) vga.text_memory()[a] = any();
        vga.port_out(0x3C8, 0);
        for (int i = 0; i < 768; ++i) vga.port_out(0x3C9, any());
    }
    pc::Picture rendered(std::uint16_t start) const {
        pc::Picture p;
        vga.scan_out(start, p);
        return p;
    }
};

TEST_F(TraceTest, TheCrcReadOffTheScanOutIsTheRenderedPictures) {
    struct Case {
        std::uint8_t mode;
        std::uint16_t start;
        std::uint8_t offset;  // CRTC 13h: the pitch
    };
    // 256 colours unchained from starts that wrap at 64 KB in the first line,
    // in a later one, and at odd offsets; pitches from none to the largest.
    for (const Case c : std::to_array<Case>({{0x13, 0x0000, 40},
                                             {0x13, 0x3E80, 40},
                                             {0x13, 0xFFB0, 40},
                                             {0x13, 0xFFFF, 40},
                                             {0x13, 0x8001, 40},
                                             {0x13, 0x0007, 0},
                                             {0x13, 0x1234, 1},
                                             {0x13, 0x0100, 255},
                                             {0x12, 0x0000, 40},
                                             {0x12, 0xFFF0, 40},
                                             {0x03, 0x0000, 40},
                                             {0x03, 0x3FF0, 40}})) {
        SCOPED_TRACE(testing::Message() << "mode " << int{c.mode} << " start " << c.start << " offset "
                                        << int{c.offset});
        machine.bios().set_video_mode(c.mode);
        if (c.mode == 0x13) {
            seq(0x04, 0x06);
            crtc(0x14, 0x00);
            crtc(0x17, 0xE3);
        }
        crtc(0x13, c.offset);
        fill();
        ASSERT_EQ(host::scanned_picture_crc(vga, c.start), host::picture_crc(rendered(c.start)));
    }
}

TEST_F(TraceTest, AWrittenTraceIsTheLinesOfItsFrames) {
    test_kit::ScratchFolder folder("trace_writer");
    const std::filesystem::path file = folder.path() / "t.jsonl";
    machine.bios().set_video_mode(0x13);
    fill();
    std::string expected;
    {
        host::TraceWriter writer(file);
        host::RenderedPicture last;
        // Enough frames for more than one block of lines; pictures and DAC
        // entries that change, alone or together, or stay; text frames last.
        for (std::uint64_t f = 0; f < 80; ++f) {
            if (f == 60) machine.bios().set_video_mode(0x03);
            if (f % 3 == 0) vga.write_window(static_cast<std::uint32_t>(f * 97), any());
            if (f % 4 == 1) {
                vga.port_out(0x3C8, any());
                for (int i = 0; i < 3; ++i) vga.port_out(0x3C9, any());
            }
            if (f % 10 == 7) fill();
            vga.latch_start_address();
            const pc::FrameInfo info{f, f * 14268, vga.frame_mode(), vga.displayed_start()};
            const std::optional<int> volume = f % 2 ? std::optional<int>(static_cast<int>(f) - 40) : std::nullopt;
            writer.frame(host::ShownFrame(info, vga, last), volume);
            expected += host::trace_line(info, rendered(info.start), vga.dac(), volume);
        }
        writer.finish();
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    const std::string written = read.str();
    ASSERT_GT(written.size(), 64u * 1024);
    EXPECT_EQ(written, expected);
}

// A stream is written in place and never taken back: a run that ends
// without finishing (it failed) leaves it every line of the frames shown.
TEST_F(TraceTest, AStreamKeepsEveryLineOfARunThatDidNotFinish) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
    machine.bios().set_video_mode(0x13);
    host::RenderedPicture last;
    std::string expected;
    {
        host::TraceWriter writer("/dev/fd/" + std::to_string(ends[1]));
        for (std::uint64_t f = 0; f < 30; ++f) {  // less than a pipe holds
            vga.write_window(static_cast<std::uint32_t>(f), any());
            vga.latch_start_address();
            const pc::FrameInfo info{f, f * 14268, vga.frame_mode(), vga.displayed_start()};
            writer.frame(host::ShownFrame(info, vga, last), std::nullopt);
            expected += host::trace_line(info, rendered(info.start), vga.dac(), std::nullopt);
        }
    }
    std::string written(expected.size() + 1, '\0');
    ASSERT_EQ(read(ends[0], written.data(), written.size()), static_cast<ssize_t>(expected.size()));
    written.resize(expected.size());
    EXPECT_EQ(written, expected);
    close(ends[0]);
    close(ends[1]);
}

}  // namespace
