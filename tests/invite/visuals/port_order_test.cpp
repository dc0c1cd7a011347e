// What the scenes say to the hardware, frame by frame: display start
// writes, map mask writes and the looks at port 60h, in their order.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "invite/visuals/scenes.h"
#include "scene_rig.h"

namespace invite {
namespace {

using test_kit::SceneRig;
using test_kit::ShownFrame;

// "start" for a display start (its high byte), "m<mask>" for a map mask,
// "esc" for a read of port 60h, "|" for a frame shown.
struct PortStory {
    explicit PortStory(SceneRig& scene_rig) : rig(scene_rig) {
        rig.each_frame = [this](const ShownFrame&, const pc::Vga&) {
            marks.push_back(this->rig.machine.bus().recorded().size());
        };
        rig.machine.bus().start_recording();
    }
    std::string told() const {
        std::ostringstream out;
        const auto& log = rig.machine.bus().recorded();
        std::size_t mark = 0;
        for (std::size_t i = 0; i <= log.size(); ++i) {
            while (mark < marks.size() && marks[mark] == i) out << " |", ++mark;
            if (i == log.size()) break;
            const pc::PortAccess& a = log[i];
            if (a.write && a.port == 0x3D4 && (a.value & 0xFF) == 0x0C) out << " start";
            if (a.write && a.port == 0x3C4 && (a.value & 0xFF) == 0x02)
                out << " m" << std::hex << (a.value >> 8) << std::dec;
            if (!a.write && a.port == 0x60) out << " esc";
        }
        return out.str();
    }
    SceneRig& rig;
    std::vector<std::size_t> marks;
};

std::string repeat(const std::string& s, std::uint32_t times) {
    std::string out;
    for (std::uint32_t i = 0; i < times; ++i) out += s;
    return out;
}

TEST(PortOrder, FireTextPageFlipsDrawsWithFiveMasksThenLooksForEsc) {
    SceneRig rig;
    auto bitmap = std::make_unique<TextBitmap>();
    const std::vector<std::uint8_t> font(255 * 96, 0);
    FireTextPage page(rig.context(), *bitmap, font);
    PageBuffer blank;
    blank.fill(' ');
    rig.begin();
    PortStory story(rig);
    page.run(blank);
    const std::string frame = " mf m1 m2 m4 m8";
    EXPECT_EQ(story.told(), " start |" + repeat(frame + " esc start |", 29) + frame);
}

TEST(PortOrder, PageDissolveWaitsOnceThenFlipsDrawsWithEightMasks) {
    SceneRig rig;
    auto bitmap = std::make_unique<TextBitmap>();
    for (int x = 100; x < 110; ++x) (*bitmap)[240 * 60 + x] = 7;
    PageDissolve dissolve(rig.context(), *bitmap);
    rig.begin();
    PortStory story(rig);
    dissolve.run();
    const std::uint32_t frames = rig.waits() - 1;
    ASSERT_GT(frames, 3u);
    const std::string frame = " m1 m2 m4 m8 m1 m2 m4 m8";
    EXPECT_EQ(story.told(), " | start |" + repeat(frame + " esc start |", frames - 1) + frame);
}

TEST(PortOrder, ScenesLookForEscOncePerFrameWhereTheyShould) {
    {
        SceneRig rig;
        const std::vector<std::uint8_t> images(12000, 0);
        LogoScene logo(rig.context(), images);
        rig.begin();
        PortStory story(rig);
        logo.run();
        // After each step and in every hold frame, so that the last hold frame
        // and the step that began the hold both look; not at the set-up's
        // wait, the wait before the redraw or the last.
        const std::string fade = repeat(" | esc", 63);
        EXPECT_EQ(story.told(), " start | m1 m2 m4 m8" + fade + " |" + repeat(" | esc", 24) + " esc" + fade + " |" +
                                    repeat(" | esc", 48) + " | m1 m2 m4 m8 esc |");
    }
    {
        SceneRig rig;
        const std::vector<std::uint8_t> picture(320 * 240, 40), palette(768, 0),
            path{0x00, 0x4B, 0x50, 0x00, 0xFF, 0xFF};
        PictureScrollScene scroll(rig.context(), picture, palette, path);
        rig.begin();
        PortStory story(rig);
        scroll.run();
        EXPECT_EQ(story.told(), " start m1 m2 m4 m8 | start esc | start esc" + repeat(" | esc", 100));
    }
    {
        SceneRig rig;
        const std::vector<std::uint8_t> picture(64000, 0), palette(768, 60);
        BackgroundFadeIn background(rig.context(), picture, palette);
        rig.begin();
        PortStory story(rig);
        background.run();
        // Three passes change something; the fourth ends the scene.
        EXPECT_EQ(story.told(), " | start | m1 m2 m4 m8 | esc | esc | esc |");
    }
}

}  // namespace
}  // namespace invite
