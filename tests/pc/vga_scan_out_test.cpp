// Frames as the scan-out renders them: 256-colour planar and chained, mode
// 12h, text cells with colours, blink and the cursor.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "pc/bios.h"
#include "pc/machine.h"
#include "pc/vga.h"
#include "pc/vga_font.h"
#include "pc/vga_scan_out_256.h"

namespace {

using Rgb = std::array<int, 3>;

// Adding 31, about half of 63, before dividing rounds to the nearest step: 21 becomes 85, 42
// becomes 170 and 63 becomes 255, the levels in the text colour table below.
int to_8_bits(int v) { return (v * 255 + 31) / 63; }

// Rows follow one another without padding, three bytes a pixel. Nothing checks x and y here, so a
// test should assert the picture's size before it reads pixels near the edge.
Rgb pixel(const pc::Picture& p, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 3;
    return {p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]};
}

// One picture is reused for every scan of a test, so each scan_out has to set its size and all its
// bytes anew. The reference vga is bound from machine, which must stay declared first.
struct VgaScanOut : ::testing::Test {
    pc::Machine machine;
    pc::Vga& vga = machine.vga();
    pc::Picture picture;

    void seq(std::uint8_t index, std::uint8_t value) {
        vga.port_out(0x3C4, index);
        vga.port_out(0x3C5, value);
    }
    void crtc(std::uint8_t index, std::uint8_t value) {
        vga.port_out(0x3D4, index);
        vga.port_out(0x3D5, value);
    }
    // A distinct colour for each of the 256 entries, through the DAC ports.
    static Rgb test_colour(int i) { return {i & 63, (i >> 2) & 63, 63 - (i & 63)}; }
    // The index is set once; the 768 component writes then carry it through all 256 entries.
    void load_test_palette() {
        vga.port_out(0x3C8, 0);
        for (int i = 0; i < 256; ++i)
            for (int c : test_colour(i)) vga.port_out(0x3C9, static_cast<std::uint8_t>(c));
    }
    // Tests give colours as six-bit DAC components, while a picture holds eight bits each; this
    // turns one into the other for comparing.
    static Rgb shown(const Rgb& dac) { return {to_8_bits(dac[0]), to_8_bits(dac[1]), to_8_bits(dac[2])}; }
    // The sum wraps at 256, so pixel (80, 0) is 560 - 512 = 48 and pixel (319, 199) is 2830 - 2816
    // = 14.
    static std::uint8_t pattern(int x, int y) { return static_cast<std::uint8_t>(x * 7 + y * 3); }
    // The pixel pattern written from linear image data, one plane at a time.
    void draw_unchained(std::uint16_t start) {
        for (int p = 0; p < 4; ++p) {
            seq(0x02, static_cast<std::uint8_t>(1 << p));
            for (int y = 0; y < 200; ++y)
                for (int x = p; x < 320; x += 4)
                    vga.write_window(static_cast<std::uint16_t>(start + 80 * y + x / 4), pattern(x, y));
        }
    }
    void expect_pattern() {
        // A wrong size ends the helper here, before any pixel is read out of bounds. It ends only
        // the helper: the calling test goes on.
        ASSERT_EQ(picture.width, 320);
        ASSERT_EQ(picture.height, 200);
        ASSERT_EQ(picture.rgb.size(), 320u * 200 * 3);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                ASSERT_EQ(pixel(picture, x, y), shown(test_colour(pattern(x, y)))) << x << "," << y;
    }
};

TEST_F(VgaScanOut, UnchainedPagesScanOutFromTheirStartAddress) {
    machine.bios().set_video_mode(0x13);
    // These three writes turn mode 13h into its unchained form. The first clears chain-4, the
    // second ends doubleword addressing and the third adds bit 6 of the CRTC mode control, byte
    // addressing. A start address then counts single bytes of a plane, as draw_unchained takes it.
    seq(0x04, 0x06);
    crtc(0x14, 0x00);
    crtc(0x17, 0xE3);
    load_test_palette();
    // 0xFFB0: the page wraps at 64 KB after one line.
    for (std::uint16_t start : std::to_array<std::uint16_t>({0x0000, 0x3E80, 0x7D00, 0xFFB0})) {
        draw_unchained(start);
        vga.scan_out(start, picture);
        SCOPED_TRACE(start);
        expect_pattern();
    }
    // Pixel (319, 199) of the page at 7D00h is plane 3, offset BB7Fh.
    EXPECT_EQ(vga.plane(3)[0xBB7F], pattern(319, 199));
}

TEST_F(VgaScanOut, ChainedModeShowsTheLinearImage) {
    machine.bios().set_video_mode(0x13);
    load_test_palette();
    // With chain-4 on, the window is the picture itself, one byte a pixel in reading order, and
    // the map mask need not change.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) vga.write_window(static_cast<std::uint32_t>(320 * y + x), pattern(x, y));
    vga.scan_out(0, picture);
    expect_pattern();
    // In doubleword mode a start address counts four linear bytes: 20 is pixel 80.
    vga.scan_out(20, picture);
    EXPECT_EQ(pixel(picture, 0, 0), shown(test_colour(pattern(80, 0))));
}

TEST_F(VgaScanOut, TheOffsetRegisterSetsTheLinePitch) {
    machine.bios().set_video_mode(0x13);
    seq(0x04, 0x06);
    crtc(0x13, 0x50);  // 160 bytes a line: a 640-pixel-wide virtual screen
    load_test_palette();
    seq(0x02, 0x01);
    vga.write_window(160 * 3 + 2, 0x42);
    vga.scan_out(0, picture);
    EXPECT_EQ(pixel(picture, 8, 3), shown(test_colour(0x42)));
}

// The vector way makes the same bytes as the portable one: wrapping and
// odd starts, pitches from none to the largest, and colours that differ in
// every component, including entries with the top index bit.
TEST(VgaScanLines256, TheVectorWayMatchesThePortableWayByteForByte) {
    // Without the vector way there is nothing to compare the portable one with, so the test is
    // skipped, not passed.
    if (!pc::vector_scan_available()) GTEST_SKIP() << "this CPU has no AVX-512 byte permutes";
    // A fixed seed gives the same memory and colours in each run, so a mismatch can be repeated.
    std::mt19937 random(256);
    std::vector<std::uint8_t> memory(4 * pc::Vga::plane_size);
    for (auto& b : memory) b = static_cast<std::uint8_t>(random());
    const std::uint8_t* const planes[4] = {&memory[0], &memory[pc::Vga::plane_size], &memory[2 * pc::Vga::plane_size],
                                           &memory[3 * pc::Vga::plane_size]};
    std::array<std::uint8_t, 768> dac{};
    // Six bits, the range the DAC keeps its components in.
    for (auto& c : dac) c = static_cast<std::uint8_t>(random() & 63);
    const pc::ShownColours colours = pc::shown_colours(dac);
    struct Case {
        std::uint32_t start, pitch;
        int lines;
    };
    for (const Case& c : std::to_array<Case>({{0x0000, 80, 200},
                                              {0x3E80, 80, 200},
                                              {0x0001, 80, 200},
                                              {0xFFB0, 80, 200},
                                              {0xFFFF, 80, 200},
                                              {0xFF00, 160, 3},
                                              {0x1234, 0, 200},
                                              {0x0007, 2, 200},
                                              {0x8001, 510, 200},
                                              {0xFFB1, 80, 1}})) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " pitch " << c.pitch);
        // Both buffers start filled with AAh, so a byte that one way leaves unwritten shows up as
        // a difference unless its value happens to be AAh.
        std::vector<std::uint8_t> portable(static_cast<std::size_t>(c.lines) * 320 * 3, 0xAA), vector = portable;
        pc::scan_lines_256(planes, c.start, c.pitch, c.lines, colours, portable.data(), pc::ScanWay::portable);
        pc::scan_lines_256(planes, c.start, c.pitch, c.lines, colours, vector.data(), pc::ScanWay::fastest);
        ASSERT_EQ(vector, portable);
        // The picture before the DAC: the same lines as entries, both ways.
        std::vector<std::uint8_t> entries(static_cast<std::size_t>(c.lines) * 320, 0xAA), vector_entries = entries;
        pc::scan_index_lines_256(planes, c.start, c.pitch, c.lines, entries.data(), pc::ScanWay::portable);
        pc::scan_index_lines_256(planes, c.start, c.pitch, c.lines, vector_entries.data(), pc::ScanWay::fastest);
        ASSERT_EQ(vector_entries, entries);
        std::vector<std::uint8_t> looked_up(portable.size());
        // Ties the two outputs together: each entry looked up in the colours must give the
        // picture's pixel. A colour is packed with red in its low eight bits, then green, then
        // blue.
        for (std::size_t i = 0; i < entries.size(); ++i)
            for (std::size_t k = 0; k < 3; ++k)
                looked_up[3 * i + k] = static_cast<std::uint8_t>(colours[entries[i]] >> (8 * k));
        ASSERT_EQ(looked_up, portable);
    }
}

// A frame's DAC entries are what its pixels show: every page start (one
// wrapping at 64 KB), and none at all for text and 16 colours.
TEST_F(VgaScanOut, TheDacEntriesOfA256ColourFrameAreThoseItsPixelsShow) {
    machine.bios().set_video_mode(0x13);
    seq(0x04, 0x06);
    crtc(0x14, 0x00);
    crtc(0x17, 0xE3);
    load_test_palette();
    std::vector<std::uint8_t> entries;
    for (std::uint16_t start : std::to_array<std::uint16_t>({0x0000, 0x7D00, 0xFFB0})) {
        draw_unchained(start);
        ASSERT_TRUE(vga.scan_out_dac_indices(start, entries));
        ASSERT_EQ(entries.size(), 320u * 200);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                ASSERT_EQ(entries[static_cast<std::size_t>(y) * 320 + x], pattern(x, y)) << x << "," << y;
    }
    for (const std::uint8_t mode : std::to_array<std::uint8_t>({0x12, 0x03})) {
        machine.bios().set_video_mode(mode);
        // The three sevens are a marker: when the call returns false, the vector must keep both
        // its length and its contents.
        entries.assign(3, 7);
        EXPECT_FALSE(vga.scan_out_dac_indices(0, entries));
        EXPECT_EQ(entries, std::vector<std::uint8_t>(3, 7));
    }
}

TEST_F(VgaScanOut, Mode12hShowsSixteenColoursThroughTheAttributePalette) {
    machine.bios().set_video_mode(0x12);
    // Pixel (9, 2): colour 6 (planes 1 and 2), which the BIOS maps to brown.
    for (int p : {1, 2}) {
        seq(0x02, static_cast<std::uint8_t>(1 << p));
        vga.write_window(80 * 2 + 1, 0x40);
    }
    vga.scan_out(0, picture);
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    EXPECT_EQ(pixel(picture, 9, 2), shown({42, 21, 0}));
    EXPECT_EQ(pixel(picture, 8, 2), shown({0, 0, 0}));
    EXPECT_EQ(pixel(picture, 10, 2), shown({0, 0, 0}));
}

// Serves both to write a cell and to point at one for reading pixels; in the second use the
// character and attribute are ignored.
struct TextCell {
    int row, column;
    std::uint8_t ch, attribute;
};

struct VgaTextScanOut : VgaScanOut {
    // A cell is two bytes, character first: row 5, column 10 is bytes 820 and 821. These tests set
    // no mode, so they rely on a new machine showing 80-column text.
    void put(const TextCell& c) {
        vga.text_memory()[(c.row * 80 + c.column) * 2] = c.ch;
        vga.text_memory()[(c.row * 80 + c.column) * 2 + 1] = c.attribute;
    }
    // Shows frame n: n + 1 retraces have passed when it is announced.
    void scan_frame(int n) {
        while (vga.retraces() < static_cast<std::uint64_t>(n) + 1) vga.latch_start_address();
        vga.scan_out(vga.displayed_start(), picture);
    }
    // Cells are 8 by 16 pixels, so the top left of row 5, column 10 is pixel (80, 80).
    Rgb cell_pixel(const TextCell& c, int x, int y) const { return pixel(picture, c.column * 8 + x, c.row * 16 + y); }
};

// The 16 text colours of the BIOS, as the monitor shows them.
const std::array<Rgb, 16> text_colours{{{0, 0, 0},
                                        {0, 0, 170},
                                        {0, 170, 0},
                                        {0, 170, 170},
                                        {170, 0, 0},
                                        {170, 0, 170},
                                        {170, 85, 0},
                                        {170, 170, 170},
                                        {85, 85, 85},
                                        {85, 85, 255},
                                        {85, 255, 85},
                                        {85, 255, 255},
                                        {255, 85, 85},
                                        {255, 85, 255},
                                        {255, 255, 85},
                                        {255, 255, 255}}};

TEST_F(VgaTextScanOut, CellsShowForegroundAndBackgroundColours) {
    // A full block shows only foreground, a space only background.
    for (int a = 0; a < 128; ++a) {
        // Attributes stop at 127 because bit 7 would make the cell blink. The blocks fill rows 0
        // and 1, the spaces rows 2 and 3.
        put({a / 80, a % 80, 0xDB, static_cast<std::uint8_t>(a)});
        put({2 + a / 80, a % 80, 0x20, static_cast<std::uint8_t>(a)});
    }
    scan_frame(0);
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 400);
    for (int a = 0; a < 128; ++a) {
        const TextCell block{a / 80, a % 80, 0xDB, 0}, space{2 + a / 80, a % 80, 0x20, 0};
        EXPECT_EQ(cell_pixel(block, 3, 7), text_colours[a & 15]) << "attribute " << a;
        EXPECT_EQ(cell_pixel(space, 3, 7), text_colours[a >> 4]) << "attribute " << a;
    }
}

TEST_F(VgaTextScanOut, GlyphsComeFromTheFont) {
    const TextCell a{5, 10, 'A', 0x1E};
    put(a);
    scan_frame(0);
    const auto& glyph = pc::code_page_437_font['A'];
    int ink = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) {
            // The leftmost pixel of a glyph row is its highest bit.
            const bool set = glyph[y] & (0x80 >> x);
            ink += set;
            ASSERT_EQ(cell_pixel(a, x, y), set ? text_colours[14] : text_colours[1]) << x << "," << y;
        }
    // An empty glyph would match a blank cell in every pixel above; this makes sure that the
    // letter was really drawn.
    EXPECT_GT(ink, 10);
}

TEST_F(VgaTextScanOut, BlinkingCellsShowTheirCharacter16FramesOutOf32) {
    const TextCell blinking{3, 4, 0xDB, 0x9C};  // light red on blue, blinking
    put(blinking);
    struct Case {
        int frame;
        bool visible;
    };
    // Frames must be listed in rising order, as scan_frame can only add retraces. The character is
    // hidden from frame 16 to 31, and the cell then shows its background, blue, even for a full
    // block.
    for (const Case c : {Case{0, true}, Case{15, true}, Case{16, false}, Case{31, false}, Case{32, true}}) {
        scan_frame(c.frame);
        EXPECT_EQ(cell_pixel(blinking, 2, 2), c.visible ? text_colours[12] : text_colours[1]) << "frame " << c.frame;
    }
}

TEST_F(VgaTextScanOut, WithBlinkOffBit7BrightensTheBackground) {
    vga.port_in(0x3DA);
    vga.port_out(0x3C0, 0x30);  // attribute mode control, palette access bit set
    // Bit 3 is the blink enable; the other mode bits are written back as they were, among them the
    // one that selects text.
    vga.port_out(0x3C0, vga.attribute(0x10) & ~0x08);
    // Without blink the background takes all four high bits: Ch is colour 12. With blink on, the
    // top bit would drop out and leave colour 4.
    const TextCell bright{0, 0, 0x20, 0xC0};
    put(bright);
    // One frame from each half of the blink cycle: the cell must look the same in both.
    for (int frame : {0, 16}) {
        scan_frame(frame);
        EXPECT_EQ(cell_pixel(bright, 0, 0), text_colours[12]);
    }
}

TEST_F(VgaTextScanOut, TheCursorIsABlinkingUnderline) {
    machine.bios().set_cursor(7, 0);
    const TextCell under{7, 0, 0x20, 0x07};
    struct Case {
        int frame;
        bool on;
    };
    // The cursor blinks twice as fast as characters: on for 8 frames, off for 8, so frame 16 is
    // lit again.
    for (const Case c : {Case{0, true}, Case{7, true}, Case{8, false}, Case{16, true}}) {
        scan_frame(c.frame);
        // All 16 lines are checked, as the cursor must light its own two and leave the rest of the
        // blank cell black.
        for (int y = 0; y < 16; ++y) {
            const bool lit = c.on && (y == 13 || y == 14);  // the BIOS cursor shape 0D..0Eh
            EXPECT_EQ(cell_pixel(under, 5, y), lit ? text_colours[7] : text_colours[0])
                << "frame " << c.frame << " line " << y;
        }
    }
}

TEST_F(VgaTextScanOut, TheStartAddressCountsCells) {
    put({1, 0, 0xDB, 0x0F});
    // 80 cells are one row, so row 1 moves to the top. Taken as bytes, 80 would be only half a row
    // and the block would not be in the corner.
    vga.scan_out(80, picture);
    EXPECT_EQ(pixel(picture, 0, 0), text_colours[15]);
}

// A picture taken a band of rows at a time is the picture scan_out makes, in
// each mode, from a start that wraps at the end of memory too.
struct Bands final : pc::PictureBands {
    // The rows are copied during the call, so rgb need not stay valid after it. Bands are joined
    // in the order they arrive, which must be top to bottom to make the picture.
    void band(const std::uint8_t* rgb, int w, int rows) override {
        width = w;
        height += rows;
        bytes.insert(bytes.end(), rgb, rgb + static_cast<std::size_t>(w) * static_cast<std::size_t>(rows) * 3);
    }
    int width = 0, height = 0;
    std::vector<std::uint8_t> bytes;
};

TEST_F(VgaScanOut, BandsOfRowsMakeThePictureScanOutMakes) {
    std::mt19937 random(3);
    struct Case {
        std::uint8_t mode;
        std::uint16_t start;
    };
    for (const Case c : std::to_array<Case>(
             {{0x13, 0x0000}, {0x13, 0xFFB1}, {0x12, 0x0000}, {0x12, 0xFFF0}, {0x03, 0x0000}, {0x03, 0x3FF0}})) {
        SCOPED_TRACE(testing::Message() << "mode " << int{c.mode} << " start " << c.start);
        machine.bios().set_video_mode(c.mode);
        if (c.mode == 0x13) seq(0x04, 0x06);  // unchained: the whole 64 KB of each plane shows
        for (int p = 0; p < 4; ++p) {
            seq(0x02, static_cast<std::uint8_t>(1 << p));
            // Each plane gets its own random bytes through the map mask, so reading from a wrong
            // plane or offset is very likely to show.
            for (std::uint32_t a = 0; a < 0x10000; ++a) vga.write_window(a, static_cast<std::uint8_t>(random()));
        }
        for (std::uint32_t a = 0; a < pc::Vga::text_size; ++a)
            vga.text_memory()[a] = static_cast<std::uint8_t>(random());
        vga.port_out(0x3C8, 0);
        // The random components may exceed 63; the DAC keeps six bits of each, and both outputs
        // read the same stored table.
        for (int i = 0; i < 768; ++i) vga.port_out(0x3C9, static_cast<std::uint8_t>(random()));
        vga.scan_out(c.start, picture);
        Bands bands;
        vga.scan_out_bands(c.start, bands);
        // The sizes go first: the same bytes cut into rows of another width would pass the last
        // comparison.
        ASSERT_EQ(bands.width, picture.width);
        ASSERT_EQ(bands.height, picture.height);
        ASSERT_EQ(bands.bytes, picture.rgb);
    }
}

}  // namespace
