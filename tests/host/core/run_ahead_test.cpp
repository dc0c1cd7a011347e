// A run ahead (a seek's replay, --from) watched by a frontend, headless:
// the watch hears of each frame made unseen with the target, and what it
// asks on the way (a stop, a new seek) lands on exactly the frames of the
// run that never ran ahead.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "replay_rig.h"

namespace {

const std::string data = DEMOS_SOURCE_DIR "/data";
constexpr std::uint64_t frames_after = 100;

class AskingWatch final : public host::RunAheadWatch {
public:
    // At frame `at` of the run ahead, asks `asks`, once.
    std::optional<std::uint64_t> at;
    host::RunAheadAsks asks;
    std::vector<host::RunAheadPlace> places;
    int overs = 0;

    host::RunAheadAsks made(const host::RunAheadPlace& place) override {
        places.push_back(place);
        if (place.frame != at) return {};
        at.reset();
        return asks;
    }
    void over() override { ++overs; }
};

struct Case {
    const char* shows;
    std::string program;
    std::vector<std::string> args;
    std::optional<std::uint64_t> seek_at, seek_to;  // a seek while frames are shown, or none: --from's run ahead
    std::uint64_t target;                           // where the run ahead goes
    std::uint64_t asked_at;                         // the frame of the run ahead at which the watch asks
    host::RunAheadAsks asks;
    std::uint64_t lands_on;
};

host::RunAheadAsks stop() { return {std::nullopt, true}; }
host::RunAheadAsks seek(std::uint64_t to) { return {to, false}; }

TEST(RunAhead, WhatTheWatchAsksOnTheWayLandsOnTheFramesOfTheRunThatNeverRanAhead) {
    const std::string menu = "2@10,2@20,2@30,2@40,2@50";
    const std::vector<Case> cases = {
        {"--from, stopped", "advert", {"--from", "2000"}, {}, {}, 2000, 700, stop(), 701},
        {"--from, sought back on the way", "advert", {"--from", "2000"}, {}, {}, 2000, 300, seek(150), 150},
        {"--from, sought further on the way", "advert", {"--from", "900"}, {}, {}, 900, 300, seek(1200), 1200},
        {"a seek forward, stopped", "advert", {}, 100, 900, 900, 500, stop(), 501},
        {"a seek back over the menu's answers, stopped",
         "invite",
         {"/s2222", "--keys", menu},
         1200,
         1000,
         1000,
         600,
         stop(),
         601},
        {"a seek back, stopped where a scripted ESC had not come yet",
         "advert",
         {"--keys", "esc@800"},
         830,
         810,
         810,
         400,
         stop(),
         401},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        std::vector<std::string> args = {"--dir", data};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<std::string> straight_args = {"--dir", data};
        for (std::size_t i = 0; i < c.args.size(); ++i) {
            if (c.args[i] == "--from") ++i;  // the straight run from the start
            else straight_args.push_back(c.args[i]);
        }
        straight_args.insert(straight_args.end(), {"--frames", std::to_string(c.lands_on + frames_after + 1)});
        test_kit::ReplayRig straight;
        straight.run(c.program, straight_args);

        test_kit::ReplayRig watched;
        AskingWatch watch;
        watch.at = c.asked_at;
        watch.asks = c.asks;
        watched.more_parts = [&](host::FrontendParts& parts) { parts.run_ahead = &watch; };
        std::size_t shown_before = 0;
        bool sought = false;
        watched.run(c.program, args, [&](host::Run& run, std::uint64_t frame) {
            if (c.seek_at && !sought && frame == *c.seek_at) {
                run.seek(*c.seek_to);
                sought = true;
                shown_before = watched.caught.frames.size();
            }
            if ((!c.seek_at || sought) && frame == c.lands_on + frames_after) throw pc::HostStop{0};
        });
        ASSERT_FALSE(watch.places.empty());
        EXPECT_EQ(watch.places.front().target, c.target);
        EXPECT_EQ(watch.overs, 1);
        const std::vector<test_kit::CaughtFrame> after(
            watched.caught.frames.begin() + static_cast<std::ptrdiff_t>(shown_before), watched.caught.frames.end());
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(after.front().number, c.lands_on);
        const std::vector<test_kit::CaughtFrame> expected(
            straight.caught.frames.begin() + static_cast<std::ptrdiff_t>(c.lands_on), straight.caught.frames.end());
        EXPECT_EQ(after, expected);
    }
}

// The program ends on the way (its scripted ESC before the moment): the
// watch hears that the run ahead is over, and the run ends as a --from past
// the end does.
TEST(RunAhead, AnEndOnTheWayEndsTheRunAhead) {
    test_kit::ReplayRig rig;
    AskingWatch watch;
    rig.more_parts = [&](host::FrontendParts& parts) { parts.run_ahead = &watch; };
    EXPECT_NE(rig.run("advert", {"--dir", data, "--keys", "esc@200", "--from", "1000"}), 0);
    EXPECT_EQ(watch.overs, 1);
    EXPECT_TRUE(rig.caught.frames.empty());
    ASSERT_FALSE(watch.places.empty());
    EXPECT_LT(watch.places.back().frame, 1000u);
}

}  // namespace
