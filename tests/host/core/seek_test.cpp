// Seeks by replay, headless, against the uninterrupted run: after each, the
// frames shown (trace lines: picture, DAC, volume) and the sound blocks are
// those of the run that never seeked, from the frame the seek landed on.
#include <gtest/gtest.h>

#include <algorithm>

#include "replay_rig.h"

namespace {

using test_kit::ReplayRig;

const std::string data = DEMOS_SOURCE_DIR "/data";
constexpr std::uint64_t frames_after = 100;

struct Case {
    const char* shows;
    std::string program;
    std::vector<std::string> args;
    std::uint64_t seek_at, target;
    // Where the seek lands: the target, or earlier where the program waits
    // for a key the keys before the target do not give.
    std::uint64_t lands_on;
};

TEST(Seek, EverySeekLandsOnTheFramesAndSoundOfTheRunThatNeverSeeked) {
    const std::string menu = "2@10,2@20,2@30,2@40,2@50";
    const std::vector<Case> cases = {
        {"back, with a sound card", "invite", {"/s2222"}, 3000, 1000, 1000},
        {"forward, with a sound card", "invite", {"/s2222"}, 500, 6000, 6000},
        {"back to the start", "invite", {"/s2222"}, 900, 0, 0},
        {"back into the menu, after an answer", "invite", {"--keys", menu}, 2000, 30, 30},
        {"back into the menu, before an answer: stops at the wait", "invite", {"--keys", menu}, 2000, 25, 21},
        {"forward across the menu", "invite", {"--keys", menu}, 5, 900, 900},
        {"back into ESC's fade", "invite", {"/s2222", "--keys", "esc@1500"}, 1540, 1520, 1520},
        {"forward across ESC", "invite", {"/s2222", "--keys", "esc@1500"}, 1000, 1530, 1530},
        {"advert back", "advert", {}, 1000, 200, 200},
        {"advert forward", "advert", {}, 100, 900, 900},
        {"advert into its fade", "advert", {"--keys", "esc@800"}, 830, 810, 810},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        std::vector<std::string> args = {"--dir", data};
        args.insert(args.end(), c.args.begin(), c.args.end());

        ReplayRig straight;
        std::vector<std::string> straight_args = args;
        straight_args.insert(straight_args.end(),
                             {"--frames", std::to_string(std::max(c.seek_at, c.lands_on) + frames_after + 1)});
        straight.run(c.program, straight_args);

        ReplayRig seeking;
        bool seeked = false;
        std::size_t frames_before = 0, sound_before = 0;
        std::uint64_t after = 0;
        seeking.run(c.program, args, [&](host::Run& run, std::uint64_t frame) {
            if (!seeked && frame == c.seek_at) {
                run.seek(c.target);
                seeked = true;
                frames_before = seeking.caught.frames.size();
            } else if (seeked && ++after == 1) {
                // Landed: the sound from here on is the new run's (the old one
                // played until the seek took it).
                sound_before = seeking.caught.sound.size();
            } else if (seeked && after == frames_after) {
                throw pc::HostStop{0};
            }
        });
        ASSERT_TRUE(seeked);
        ASSERT_GT(seeking.caught.frames.size(), frames_before);
        const auto& first = seeking.caught.frames[frames_before];
        EXPECT_EQ(first.number, c.lands_on);

        // Frames: line for line, from where it landed.
        std::vector<test_kit::CaughtFrame> expected_frames,
            got_frames(seeking.caught.frames.begin() + static_cast<std::ptrdiff_t>(frames_before),
                       seeking.caught.frames.end());
        for (const auto& f : straight.caught.frames)
            if (f.number >= first.number && expected_frames.size() < got_frames.size()) expected_frames.push_back(f);
        EXPECT_EQ(got_frames, expected_frames);

        // Sound: the blocks after the seek are the straight run's from the first of them on.
        const std::vector<test_kit::CaughtSound> got_sound(
            seeking.caught.sound.begin() + static_cast<std::ptrdiff_t>(sound_before), seeking.caught.sound.end());
        if (c.program == "invite" && c.args.front() == "/s2222") {
            ASSERT_FALSE(got_sound.empty());
        }
        if (!got_sound.empty()) {
            const auto start = std::find_if(straight.caught.sound.begin(), straight.caught.sound.end(),
                                            [&](const auto& b) { return b.time_us == got_sound.front().time_us; });
            ASSERT_NE(start, straight.caught.sound.end());
            const std::size_t n =
                std::min<std::size_t>(got_sound.size(), static_cast<std::size_t>(straight.caught.sound.end() - start));
            EXPECT_GT(n, 10u);
            EXPECT_TRUE(std::equal(got_sound.begin(), got_sound.begin() + static_cast<std::ptrdiff_t>(n), start));
        }
    }
}

// A link to the moment shown: the keys that lead to a frame, replayed from
// the start as --keys and run ahead to it with --from, give that frame and
// what follows as the run that was linked from (keys typed, seeks made).
TEST(Seek, TheKeysThatLeadToAFrameGiveItAgainFromTheStart) {
    struct LinkCase {
        const char* shows;
        std::string program;
        std::vector<std::string> switches;  // the program's own, which a link carries
        std::string script;                 // --keys
        std::uint64_t seek_at, target, link_at;
    };
    const std::vector<LinkCase> cases = {
        // The menu answered before the link (logged), ESC after it (still to come).
        {"keys on both sides", "invite", {}, "2@10,2@20,2@30,2@40,2@50,esc@1400", 600, 300, 1350},
        // ESC logged, then dropped by a seek back over it; the script gives it again.
        {"after a seek back over ESC", "advert", {}, "esc@500", 520, 200, 450},
        {"a sound card, the script's ESC still to come", "invite", {"/s2222"}, "esc@1400", 900, 1100, 1330},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.shows);
        std::vector<std::string> args = {"--dir", data, "--keys", c.script};
        args.insert(args.end(), c.switches.begin(), c.switches.end());

        ReplayRig linked;
        bool seeked = false;
        std::vector<host::ScriptedKey> keys;
        std::size_t link_line = 0;
        linked.run(c.program, args, [&](host::Run& run, std::uint64_t frame) {
            if (!seeked && frame == c.seek_at) {
                run.seek(c.target);
                seeked = true;
            } else if (seeked && frame == c.link_at && keys.empty()) {
                keys = run.keys_to(frame);
                link_line = linked.caught.frames.size() - 1;
            } else if (!keys.empty() && linked.caught.frames.size() > link_line + frames_after) {
                throw pc::HostStop{0};
            }
        });
        ASSERT_FALSE(keys.empty());

        ReplayRig opened;
        std::vector<std::string> opened_args = {
            "--dir", data, "--keys", host::key_list(keys), "--from", std::to_string(c.link_at)};
        opened_args.insert(opened_args.end(), c.switches.begin(), c.switches.end());
        opened.run(c.program, opened_args, [&](host::Run&, std::uint64_t) {
            if (opened.caught.frames.size() > frames_after) throw pc::HostStop{0};
        });
        const std::vector<test_kit::CaughtFrame> expected(
            linked.caught.frames.begin() + static_cast<std::ptrdiff_t>(link_line), linked.caught.frames.end());
        ASSERT_FALSE(opened.caught.frames.empty());
        EXPECT_EQ(opened.caught.frames.front().number, c.link_at);
        const std::size_t n = std::min(expected.size(), opened.caught.frames.size());
        EXPECT_GE(n, frames_after);
        EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(n),
                               opened.caught.frames.begin()));
    }
}

}  // namespace
