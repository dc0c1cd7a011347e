/*
 * Runs the picture scroll scene on a simulated machine and measures it in frame waits, display
 * start addresses, palette bytes and plane bytes. The fixture supplies a picture, a palette and a
 * list of rows, and the rows are encoded as a path before a scene is built on it. Callbacks and
 * Esc presses are set on the rig first, then the rig is begun, then the scene runs, and the
 * results are read from the rig. Tests with several cases build a fresh rig for each, so that
 * waits and machine state start anew.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "invite/visuals/scenes.h"
#include "scene_rig.h"

namespace invite {
namespace {

using test_kit::SceneRig;
using test_kit::ShownFrame;

// Encodes each row as a display start address, 80 bytes to a line, low byte first, and closes with
// the end mark FFFFh. Row 240 gives 19200 = 4B00h, so the bytes 00 4B.
std::vector<std::uint8_t> path_of(const std::vector<int>& rows) {
    std::vector<std::uint8_t> words;
    for (int row : rows) {
        words.push_back(static_cast<std::uint8_t>(80 * row));
        words.push_back(static_cast<std::uint8_t>(80 * row >> 8));
    }
    words.push_back(0xFF);
    words.push_back(0xFF);
    return words;
}

struct PictureScrollSceneTest : ::testing::Test {
    SceneRig rig;
    std::vector<std::uint8_t> picture = std::vector<std::uint8_t>(320 * 240);
    std::vector<std::uint8_t> palette = std::vector<std::uint8_t>(768);
    const std::vector<int> rows{240, 239, 200, 120, 30, 0, 12, 20, 12, 0};

    PictureScrollSceneTest() {
        for (int i = 0; i < 320 * 240; ++i) picture[i] = static_cast<std::uint8_t>(32 + (i / 320 + i % 320) % 223);
        for (int e = 32; e < 255; ++e) palette[3 * e + 2] = static_cast<std::uint8_t>((e - 32) / 4);
        palette[3 * 255] = palette[3 * 255 + 1] = palette[3 * 255 + 2] = 63;
    }
};

TEST_F(PictureScrollSceneTest, FollowsThePathAFrameAValueThenHolds100Frames) {
    const std::vector<std::uint8_t> path = path_of(rows);
    PictureScrollScene scene(rig.context(), picture, palette, path);
    std::map<std::uint32_t, std::uint16_t> shown;
    rig.each_frame = [&](const ShownFrame& frame, const pc::Vga&) {
        // Frames are numbered from 1, to match the count of waits.
        shown[frame.frame_counter - rig.start_counter + 1] = frame.info.start;
    };
    rig.begin();
    scene.run();
    // Ten path rows and 100 hold frames make 110 waits.
    EXPECT_EQ(rig.waits(), rows.size() + 100);
    EXPECT_EQ(rig.fade_out.fade_out_flag(), 0);
    // The start set after wait k is taken at the next retrace and reported
    // with the frame after it; the scene begins on the logo's page.
    EXPECT_EQ(shown[2], 0x4B00);
    for (std::uint32_t k = 1; k <= rows.size(); ++k) EXPECT_EQ(shown[k + 2], 80 * rows[k - 1]) << "wait " << k;
    for (std::uint32_t k = static_cast<std::uint32_t>(rows.size()) + 2; k <= rig.waits(); ++k) EXPECT_EQ(shown[k], 0);

    EXPECT_TRUE(std::ranges::equal(rig.machine.vga().dac(), palette));
    // Columns 0 to 3 touch all four planes; 161 is plane 1, byte 40, and 319 is the last byte of a
    // line in plane 3.
    for (int y : {0, 100, 239})
        for (int x : {0, 1, 2, 3, 161, 319}) EXPECT_EQ(rig.plane_byte(x % 4, 80 * y + x / 4), picture[320 * y + x]);
}

TEST_F(PictureScrollSceneTest, EscOnThePathEndsTheSceneAtOnceWithoutAFade) {
    const std::vector<std::uint8_t> path = path_of(rows);
    PictureScrollScene scene(rig.context(), picture, palette, path);
    rig.press_esc_at(3);
    rig.begin();
    scene.run();
    EXPECT_EQ(rig.waits(), 3u);
    EXPECT_EQ(rig.fade_out.fade_out_flag(), 0);
    // Row 200 was set before the look at Esc, so the start is 80 * 200 = 16000.
    EXPECT_EQ(rig.machine.vga().start_address(), 80 * rows[2]);
}

TEST_F(PictureScrollSceneTest, EscInTheHoldFadesOutAndNeverReturns) {
    const std::vector<std::uint8_t> path = path_of(rows);
    for (std::uint32_t hold_frame : {1u, 50u, 99u}) {
        SCOPED_TRACE(hold_frame);
        SceneRig fresh;
        PictureScrollScene scene(fresh.context(), picture, palette, path);
        // Hold frame 50 is wait 60; with the 64 waits of the fade the exit comes at wait 124.
        const std::uint32_t wait = static_cast<std::uint32_t>(rows.size()) + hold_frame;
        fresh.press_esc_at(wait);
        fresh.begin();
        try {
            scene.run();
            ADD_FAILURE() << "returned";
        } catch (const pc::ProgramExit&) {
            EXPECT_EQ(fresh.waits(), wait + 64);
        }
    }
}

TEST_F(PictureScrollSceneTest, EscInTheLastHoldFrameStartsTheFadeAndStillReturns) {
    const std::vector<std::uint8_t> path = path_of(rows);
    PictureScrollScene scene(rig.context(), picture, palette, path);
    // Wait 110 is the last one, so no wait follows in which the fade could be stepped.
    rig.press_esc_at(static_cast<std::uint32_t>(rows.size()) + 100);
    rig.begin();
    scene.run();
    EXPECT_EQ(rig.waits(), rows.size() + 100);
    EXPECT_EQ(rig.fade_out.fade_out_flag(), 1);
    EXPECT_EQ(rig.fade_out.steps_left(), 64);  // started, not yet stepped
}

TEST_F(PictureScrollSceneTest, APathOfTheEndMarkAloneGoesStraightToTheHold) {
    const std::vector<std::uint8_t> path = path_of({});
    PictureScrollScene scene(rig.context(), picture, palette, path);
    rig.begin();
    scene.run();
    EXPECT_EQ(rig.waits(), 100u);
    EXPECT_EQ(rig.machine.vga().start_address(), 0x4B00);
}

// The palette goes in during a vertical retrace: from outside one the scene
// waits for it; inside one it goes on at once, after a single look.
TEST_F(PictureScrollSceneTest, LoadsThePaletteInTheRetraceWaitingOnlyWhenOutsideIt) {
    const std::vector<std::uint8_t> path = path_of({});
    for (const bool inside : {true, false}) {
        SCOPED_TRACE(inside);
        SceneRig fresh;
        PictureScrollScene scene(fresh.context(), picture, palette, path);
        fresh.begin();  // returns just as the retrace begins
        // Bit 3 of port 3DAh is set during the vertical retrace; reading until it drops leaves the
        // machine just outside one.
        if (!inside)
            while (fresh.machine.in8(0x3DA) & 0x08) {}
        fresh.machine.bus().start_recording();
        scene.run();
        fresh.machine.bus().stop_recording();
        const auto& log = fresh.machine.bus().recorded();
        ASSERT_FALSE(log.empty());
        ASSERT_TRUE(log[0].write && log[0].port == 0x3D4 && log[0].value == 0x4B0C);  // the display start comes first
        // Finds the first write to the DAC's index port. Entry 0 is known to be a different
        // access, so index_write - 1 below stays in range.
        std::size_t index_write = 0;
        while (index_write < log.size() && !(log[index_write].write && log[index_write].port == 0x3C8)) ++index_write;
        ASSERT_LT(index_write, log.size());
        EXPECT_EQ(log[index_write].value, 0);
        EXPECT_NE(fresh.machine.vga().input_status_1(log[index_write].time) & 0x08, 0);
        int status_reads = 0;
        for (std::size_t i = 0; i < index_write; ++i)
            if (!log[i].write && log[i].port == 0x3DA) ++status_reads;
        if (inside) {
            EXPECT_EQ(status_reads, 1);
        } else {
            EXPECT_GT(status_reads, 1);
        }
        EXPECT_NE(log[index_write - 1].value & 0x08, 0);  // the look that saw the retrace
    }
}

}  // namespace
}  // namespace invite
