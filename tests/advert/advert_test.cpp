// The advert frame by frame through the machine: a display sink checks each
// frame as it is shown and presses keys at chosen frames; the run ends when
// the program terminates through DOS.
#include "advert/advert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "advert/closing_screen.h"
#include "pc/bios.h"
#include "pc/machine.h"
#include "recording_display.h"

namespace {

struct FrameRecord {
    pc::FrameInfo info;
    int page_index;
    int page_timer;
    int tile_offset;
    std::size_t message_position;
    std::array<std::uint8_t, 768> dac;
};

// The text layer's top row on screen for a page timer value, from the stored table.
int layer_top_row(int page_timer) { return 76 + advert::bounce_table()[page_timer - 1] / 80; }

// Where the first mismatch lies between the page just drawn and tiles plus
// text layer as the advert's state says they should be; empty when none.
std::string check_drawn_page(const pc::Vga& vga, const advert::Advert& a) {
    const std::uint32_t base = advert::page_bytes * static_cast<std::uint32_t>(a.page_index());
    const int offset = (a.tile_offset() + 79) % 80;  // the offset this frame drew with
    const int top = layer_top_row(a.page_timer());
    for (int y = 0; y < 200; ++y) {
        const bool tile_a = (y / 40) % 2 == 0;
        const auto tile = tile_a ? advert::tile_a() : advert::tile_b();
        for (int x = 0; x < 320; ++x) {
            const int tx = tile_a ? (x + offset) % 80 : (x + 80 - offset) % 80;
            int expected = tile[(y % 40) * 80 + tx];
            const int ly = y - top, lx = x - 4;
            if (ly >= 0 && ly < 48 && lx >= 0 && lx < 320) expected += a.text_layer()[ly * 320 + lx];
            const int shown = vga.plane(x % 4)[base + 80 * y + x / 4];
            if (shown != (expected & 0xFF))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(shown) +
                       ", tiles and layer give " + std::to_string(expected & 0xFF);
        }
    }
    return {};
}

// One run, recorded once for all the tests below: 'A' pressed and released
// early, ESC pressed at frame 400 and again during the fade.
class AdvertRun : public testing::Test {
protected:
    static constexpr std::uint64_t esc_frame = 400;

    static void SetUpTestSuite() {
        auto* run = new Run;
        run->display.record = false;  // the frames below keep the advert's state beside each
        run->display.on_frame = [run](const test_kit::ShownFrame& shown, const pc::Vga& vga) {
            const pc::FrameInfo& info = shown.info;
            const advert::Advert& a = run->advert;
            run->frames.push_back(
                {info, a.page_index(), a.page_timer(), a.tile_offset(), a.message_position(), vga.dac()});
            if (info.number <= esc_frame && run->first_bad_page.empty()) {
                const std::string bad = check_drawn_page(vga, a);
                if (!bad.empty()) run->first_bad_page = "frame " + std::to_string(info.number) + ": " + bad;
            }
            if (info.number == 10) run->machine.keyboard().deliver(0x1E);  // A pressed
            if (info.number == 12) run->machine.keyboard().deliver(0x9E);  // A released
            if (info.number == esc_frame) {
                run->machine.bus().start_recording();
                run->machine.keyboard().deliver(0x01);
            }
            if (info.number == esc_frame + 3) run->machine.keyboard().deliver(0x81);
            if (info.number == esc_frame + 20) run->machine.keyboard().deliver(0x01);
        };
        try {
            run->advert.run(run->machine);
        } catch (const pc::ProgramExit& e) {
            run->return_code = e.return_code;
        }
        run->machine.bus().stop_recording();
        run_ = run;
    }
    static void TearDownTestSuite() {
        delete run_;
        run_ = nullptr;
    }

    struct Run {
        test_kit::RecordingDisplay display;
        pc::Machine machine{{}, &display};
        advert::Advert advert;
        std::vector<FrameRecord> frames;
        std::string first_bad_page;
        std::optional<int> return_code;
    };
    static Run* run_;
};

AdvertRun::Run* AdvertRun::run_ = nullptr;

TEST_F(AdvertRun, DrawsTheHiddenPageAndShowsItAtTheNextRetrace) {
    const auto& f = run_->frames;
    ASSERT_GT(f.size(), esc_frame);
    for (std::uint64_t n = 0; n <= esc_frame; ++n) {
        EXPECT_EQ(f[n].info.number, n);
        EXPECT_EQ(f[n].page_index, static_cast<int>(n % 2)) << "frame " << n;
        // The first frame draws page 0 while it is on display.
        const int shown = n == 0 ? 0 : 1 - f[n].page_index;
        EXPECT_EQ(f[n].info.start, advert::page_bytes * shown) << "frame " << n;
    }
}

TEST_F(AdvertRun, EveryPageDrawnIsTheTilesPlusTheTextLayer) { EXPECT_EQ(run_->first_bad_page, ""); }

TEST_F(AdvertRun, TileAMovesLeftAndTileBRightOnePixelAFrame) {
    for (std::uint64_t n = 0; n <= esc_frame; ++n)
        EXPECT_EQ((run_->frames[n].tile_offset + 79) % 80, static_cast<int>(n % 80)) << "frame " << n;
    // Tile B is drawn at offset 80 when the tile offset is 0: the same picture as offset 0.
    // Offset 80 is 20 bytes on in each plane's row of the split tile.
    for (const auto& plane : run_->advert.planar_tile_b())
        for (int r = 0; r < 40; ++r)
            for (int k = 0; k < 80; ++k) ASSERT_EQ(plane[r * 100 + 20 + k], plane[r * 100 + k]);
}

TEST_F(AdvertRun, TheFirstPageStays179FramesAndLaterPages180) {
    const auto& f = run_->frames;
    std::vector<std::uint64_t> changes;
    for (std::uint64_t n = 1; n <= esc_frame; ++n)
        if (f[n].message_position != f[n - 1].message_position) changes.push_back(n);
    EXPECT_EQ(changes, (std::vector<std::uint64_t>{179, 359}));
    for (std::uint64_t n = 0; n <= esc_frame; ++n) {
        const int expected = n < 179 ? 179 - static_cast<int>(n) : 180 - static_cast<int>((n - 179) % 180);
        EXPECT_EQ(f[n].page_timer, expected) << "frame " << n;
    }
}

TEST_F(AdvertRun, TheTextLayerBouncesOneSinePeriodAPage) {
    const auto& f = run_->frames;
    EXPECT_EQ(layer_top_row(f[179].page_timer), 75);
    EXPECT_EQ(layer_top_row(f[359].page_timer), 75);
    int highest = 200, lowest = 0;
    for (std::uint64_t n = 179; n < 359; ++n) {
        highest = std::min(highest, layer_top_row(f[n].page_timer));
        lowest = std::max(lowest, layer_top_row(f[n].page_timer));
    }
    EXPECT_EQ(highest, 17);
    EXPECT_EQ(lowest, 135);
}

TEST_F(AdvertRun, EscIsSeenAtTheFirstBandBlitPollAndNotPolledAgain) {
    const auto& log = run_->machine.bus().recorded();
    std::vector<pc::PortAccess> polls;
    for (const auto& a : log)
        if (a.port == 0x60 && !a.write) polls.push_back(a);
    // The BIOS keyboard handler reads each key byte; the advert polls once and leaves.
    ASSERT_FALSE(polls.empty());
    const auto esc_poll = std::find_if(
        log.begin(), log.end(), [](const pc::PortAccess& a) { return a.port == 0x60 && !a.write && a.value == 0x01; });
    ASSERT_NE(esc_poll, log.end());
    const auto program_poll = std::find_if(esc_poll + 1, log.end(),
                                           [](const pc::PortAccess& a) { return a.port == 0x60 || a.port == 0x3C4; });
    ASSERT_NE(program_poll, log.end());
    EXPECT_EQ(program_poll->port, 0x60) << "the first band blit polls before it draws";
    EXPECT_EQ(program_poll->value, 0x01);
    EXPECT_EQ(std::find_if(program_poll + 1, log.end(), [](const pc::PortAccess& a) { return a.port == 0x3C4; }),
              log.end())
        << "nothing is drawn after ESC";
}

TEST_F(AdvertRun, TheFadeTakes63RetracesAndAComponentVIsZeroAfterVSteps) {
    const auto& log = run_->machine.bus().recorded();
    const auto palette = advert::advert_palette();
    std::vector<pc::Picoseconds> loads;
    std::vector<std::vector<int>> steps;
    for (const auto& a : log) {
        if (a.port == 0x3C8 && a.write) {
            loads.push_back(a.time);
            steps.emplace_back();
        } else if (a.port == 0x3C9 && a.write && !steps.empty()) {
            steps.back().push_back(a.value);
        }
    }
    ASSERT_EQ(loads.size(), 63u);
    for (std::size_t k = 1; k < loads.size(); ++k) {
        const double ms = static_cast<double>(loads[k] - loads[k - 1]) / 1e9;
        EXPECT_NEAR(ms, 1000.0 / 70.086, 0.2) << "step " << k + 1 << " waits for its own retrace";
    }
    for (std::size_t k = 0; k < steps.size(); ++k) {
        ASSERT_EQ(steps[k].size(), palette.size()) << "step " << k + 1;
        for (std::size_t i = 0; i < palette.size(); ++i)
            ASSERT_EQ(steps[k][i], std::max(0, palette[i] - static_cast<int>(k + 1)))
                << "step " << k + 1 << " byte " << i;
    }
    // What the display showed: frames 401..462 carry steps 1..62; step 63
    // is written after the last retrace, just before text mode.
    const auto& f = run_->frames;
    ASSERT_EQ(f.size(), esc_frame + 63);
    for (std::uint64_t k = 1; k <= 62; ++k)
        for (std::size_t i = 0; i < 768; ++i) {
            const int v = i < palette.size() ? palette[i] : 0;
            ASSERT_EQ(f[esc_frame + k].dac[i], std::max(0, v - static_cast<int>(k))) << "step " << k << " byte " << i;
        }
}

TEST_F(AdvertRun, EndsInTextModeWithTheBannerAndTheCursorAtRow7) {
    EXPECT_EQ(run_->return_code, 0);
    const pc::Vga& vga = run_->machine.vga();
    EXPECT_EQ(run_->machine.bios().video_mode(), 0x03);
    EXPECT_EQ(vga.cursor_row(), 7);
    EXPECT_EQ(vga.cursor_column(), 0);

    pc::Machine blank;
    blank.bios().set_video_mode(0x03);
    advert::draw_closing_screen(blank, advert::closing_screen(), 0);
    const std::uint8_t* shown = vga.text_memory();
    const std::uint8_t* expected = blank.vga().text_memory();
    EXPECT_TRUE(std::equal(shown, shown + 4000, expected));
    for (int cell = 6 * 80; cell < 2000; ++cell) {
        ASSERT_EQ(shown[cell * 2], 0x20) << "cell " << cell;
        ASSERT_EQ(shown[cell * 2 + 1], 0x07) << "cell " << cell;
    }
}

}  // namespace
