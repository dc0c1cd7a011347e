// The whole intro in process, as the frames shown tell it: the scenes in
// their order and lengths up to the second text page, and the pages' cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "invite/assets/assets.h"
#include "invite/sequence/intro.h"
#include "pc/machine.h"
#include "recording_display.h"

namespace invite {
namespace {

using test_kit::ShownFrame;

// Records every frame until the second page's cold palette is on display.
struct Recorder {
    Recorder() {
        display.on_frame = [this](const ShownFrame& shown, const pc::Vga&) {
            const std::vector<ShownFrame>& frames = display.frames;
            const bool cold = shown.entry(31) == std::array<std::uint8_t, 3>{60, 60, 63};
            if (cold && (frames.size() < 2 || frames[frames.size() - 2].entry(31) != shown.entry(31)) &&
                ++cold_palettes == 2)
                throw pc::HostStop{0};
            if (frames.size() > 5000) throw pc::HostStop{1};
        };
    }
    test_kit::RecordingDisplay display;
    int cold_palettes = 0;
};

using test_kit::Rgb;
constexpr Rgb grey(std::uint8_t v) { return {v, v, v}; }

TEST(IntroTimeline, ScenesThenPagesFlipHoldAndDissolve) {
    Recorder recorder;
    pc::Machine machine(pc::MachineConfig{16384, INVITE_DATA_DIR}, &recorder.display);
    auto intro = std::make_unique<Intro>(machine, " /s1");
    EXPECT_THROW(intro->run(), pc::HostStop);
    ASSERT_EQ(recorder.cold_palettes, 2);
    const std::vector<ShownFrame>& f = recorder.display.frames;
    auto first = [&](std::size_t from, auto predicate) {
        for (std::size_t n = from; n < f.size(); ++n)
            if (predicate(f[n])) return n;
        ADD_FAILURE() << "not found from frame " << from;
        return f.size();
    };

    // Logo scene: its third wait is the first frame with entry 1 at grey 1.
    const std::size_t logo =
        first(0, [](const ShownFrame& s) { return s.info.start == 0x4B00 && s.entry(1) == grey(1); }) - 2;
    EXPECT_EQ(f[logo + 64].entry(255), grey(63));
    EXPECT_EQ(f[logo + 64].entry(1), grey(63));
    EXPECT_EQ(f[logo + 90].entry(254), grey(1));
    EXPECT_EQ(f[logo + 152].entry(254), grey(63));
    EXPECT_EQ(f[logo + 152].entry(1), grey(1));
    for (std::size_t n = logo + 2; n < logo + 203; ++n) ASSERT_EQ(f[n].info.start, 0x4B00) << n;

    // Picture scroll scene, 203 frames later: the scroll palette, then the
    // stored path one value a frame, then 100 frames of hold.
    const std::size_t scroll = logo + 203;
    EXPECT_EQ(f[scroll - 1].entry(254), grey(63));
    EXPECT_EQ(f[scroll].entry(254), (Rgb{0, 0, 55}));
    const auto path = assets::scroll_path();
    for (std::size_t k = 0; k < 116; ++k)
        ASSERT_EQ(f[scroll + 2 + k].info.start, path[2 * k] | path[2 * k + 1] << 8) << "path value " << k;

    // Background fade-in, 216 frames later: white, then 64 passes.
    const std::size_t background = scroll + 216;
    EXPECT_NE(f[background].entry(100), grey(63));
    EXPECT_TRUE(std::ranges::all_of(f[background + 1].dac, [](std::uint8_t v) { return v == 63; }));
    EXPECT_TRUE(std::ranges::all_of(f[background + 2].dac, [](std::uint8_t v) { return v == 63; }));
    EXPECT_NE(f[background + 64].dac, f[background + 65].dac);  // the last pass that changes something
    EXPECT_EQ(f[background + 65].dac[3 * 56], assets::background_palette()[0]);

    // The first page, 66 frames later: the cold palette, and a page flip every frame.
    const std::size_t page = background + 66;
    EXPECT_EQ(f[page].entry(31), (Rgb{60, 60, 63}));
    for (int level = 0; level < 7; ++level)  // the text grey ramp in entries 29h..2Fh
        EXPECT_EQ(f[page].entry(0x29 + level), grey(assets::text_grey_ramp()[level])) << level;
    EXPECT_EQ(f[page].entry(0x2F), grey(63));
    const std::size_t hot = first(page, [](const ShownFrame& s) { return s.entry(31) == Rgb{60, 60, 28}; });
    // The hold: 700 frames, plus the dissolve's wait before its palette, on one page.
    const std::size_t hold = hot - 701;
    for (std::size_t n = page + 2; n < hold; ++n) {
        ASSERT_TRUE(f[n].info.start == 0 || f[n].info.start == 0x7D00) << n;
        ASSERT_NE(f[n].info.start, f[n - 1].info.start) << n;
    }
    for (std::size_t n = hold; n <= hot; ++n) ASSERT_EQ(f[n].info.start, f[hold].info.start) << n;
    EXPECT_GT(hold - page, 30u);  // 30 columns, then the glow dies out

    // The dissolve flips every frame until the next page.
    const std::size_t next_page = f.size() - 1;
    for (std::size_t n = hot + 1; n < next_page; ++n) ASSERT_NE(f[n].info.start, f[n - 1].info.start) << n;
    EXPECT_EQ(intro->page_position(), 2u * assets::text_page_bytes);
}

// The text in the fire window of each page's hold, 100 frames into it.
struct HoldRecorder {
    HoldRecorder() {
        display.record = false;
        display.on_frame = [this](const ShownFrame& shown, const pc::Vga& vga) {
            const pc::FrameInfo& info = shown.info;
            still = info.start == start ? still + 1 : 0;
            start = info.start;
            if (info.number > 500 && still == 100) {
                std::vector<std::uint8_t>& window = holds.emplace_back();
                for (int p = 0; p < 4; ++p)
                    for (int y = 0; y < Video::fire_window_lines; ++y)
                        for (int b = 0; b < Video::fire_window_bytes; ++b)
                            window.push_back(vga.plane(p)[start + Video::fire_window_offset + 80 * y + b]);
                if (holds.size() == 13) throw pc::HostStop{0};
            }
            if (info.number > 20000) throw pc::HostStop{1};
        };
    }
    test_kit::RecordingDisplay display;
    std::vector<std::vector<std::uint8_t>> holds;
    std::uint16_t start = 0xFFFF;
    int still = 0;
};

TEST(IntroTimeline, AfterTheEleventhPageTheFirstComesAgain) {
    HoldRecorder recorder;
    pc::Machine machine(pc::MachineConfig{16384, INVITE_DATA_DIR}, &recorder.display);
    auto intro = std::make_unique<Intro>(machine, " /s1");
    EXPECT_THROW(intro->run(), pc::HostStop);
    ASSERT_EQ(recorder.holds.size(), 13u);
    for (std::size_t page = 1; page < 11; ++page)
        for (std::size_t other = 0; other < page; ++other)
            EXPECT_NE(recorder.holds[page], recorder.holds[other]) << page << " " << other;
    EXPECT_EQ(recorder.holds[11], recorder.holds[0]);
    EXPECT_EQ(recorder.holds[12], recorder.holds[1]);
}

}  // namespace
}  // namespace invite
