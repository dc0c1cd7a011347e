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
        {"back into a key wait: it waited there as the run did", "invite", {"--keys", menu}, 2000, 27, 27},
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

// A user's keys and seeks: a seek back keeps the keys given after its
// target as an editor's undo does (they come again until a new key is
// given), and a key wait the user let pass is waited through again. After
// the last seek the frames are those of the run with the keys as they stand,
// never seeked.
TEST(Seek, AUsersKeysAfterASeekBackComeAgainAndTheirWaitsAreWaitedThrough) {
    struct Act {
        std::uint64_t at;            // the frame on screen
        char key = 0;                // a key pressed, released 3 frames later
        std::int64_t seek_to = -1;   // or a seek
        std::int64_t lands_on = -1;  // where it lands
    };
    struct UserCase {
        const char* shows;
        std::vector<Act> acts;
        std::vector<std::pair<char, std::uint64_t>> as_they_stand;  // the keys of the run never seeked
    };
    auto answers = [](std::initializer_list<std::uint64_t> frames) {
        std::vector<Act> acts;
        for (std::uint64_t f : frames) acts.push_back({f, '2'});
        return acts;
    };
    auto then = [](std::vector<Act> acts, std::initializer_list<Act> more) {
        acts.insert(acts.end(), more);
        return acts;
    };
    const std::vector<UserCase> cases = {
        {"back to the start: the menu is answered again",
         then(answers({10, 20, 30, 40, 50}), {{800, 0, 0, 0}}),
         {{'2', 10}, {'2', 20}, {'2', 30}, {'2', 40}, {'2', 50}}},
        {"back to the start, then on past the answers not given yet",
         then(answers({10, 20, 30, 40, 50}), {{800, 0, 0, 0}, {2, 0, 600, 600}}),
         {{'2', 10}, {'2', 20}, {'2', 30}, {'2', 40}, {'2', 50}}},
        {"a new key drops the undone ones after it",
         then(answers({10, 20, 30, 40, 50}), {{800, 0, 15, 15}, {34, '1'}}),
         {{'2', 10}, {'2', 20}, {'2', 30}, {'1', 34}}},
        // Forward past the watched frames (0-401: the seek came after 401) it stops at the wait.
        {"back into a wait, on inside it, and forward past what was watched",
         then(answers({10, 20}), {{400, 0, 200, 200}, {250, 0, 390, 390}, {395, 0, 2000, 402}}),
         {{'2', 10}, {'2', 20}}},
    };
    auto key = [](char c, bool press) {
        host::ScriptedKey k = *host::scripted_key_named(std::string(1, c));
        k.press = press;
        return k;
    };
    for (const UserCase& c : cases) {
        SCOPED_TRACE(c.shows);
        const std::vector<std::string> args = {"--dir", data};
        ReplayRig watched(true);
        std::size_t next = 0, landed_line = 0;
        std::int64_t landing = -1;
        std::vector<std::pair<std::uint64_t, char>> releases;
        watched.run("invite", args, [&](host::Run& run, std::uint64_t frame) {
            if (landing >= 0) {
                EXPECT_EQ(static_cast<std::int64_t>(frame), landing);
                landing = -1;
                landed_line = watched.caught.frames.size() - 1;
            }
            std::erase_if(releases, [&](const auto& r) {
                if (r.first != frame) return false;
                watched.live_keys.press(key(r.second, false));
                return true;
            });
            if (next == c.acts.size() && watched.caught.frames.size() > landed_line + frames_after)
                throw pc::HostStop{0};
            if (next == c.acts.size() || c.acts[next].at != frame) return;
            const Act& act = c.acts[next++];
            if (act.key) {
                watched.live_keys.press(key(act.key, true));
                releases.push_back({frame + 3, act.key});
            } else {
                run.seek(static_cast<std::uint64_t>(act.seek_to));
                landing = act.lands_on;
                releases.clear();
            }
        });
        ASSERT_EQ(next, c.acts.size());

        ReplayRig straight(true);
        straight.run("invite", args, [&](host::Run&, std::uint64_t frame) {
            for (const auto& [k, at] : c.as_they_stand) {
                if (frame == at) straight.live_keys.press(key(k, true));
                if (frame == at + 3) straight.live_keys.press(key(k, false));
            }
            if (frame > watched.caught.frames.back().number) throw pc::HostStop{0};
        });
        const std::vector<test_kit::CaughtFrame> got(
            watched.caught.frames.begin() + static_cast<std::ptrdiff_t>(landed_line), watched.caught.frames.end());
        ASSERT_GT(straight.caught.frames.size(), got.front().number + got.size() - 1);
        const std::vector<test_kit::CaughtFrame> expected(
            straight.caught.frames.begin() + static_cast<std::ptrdiff_t>(got.front().number),
            straight.caught.frames.begin() + static_cast<std::ptrdiff_t>(got.front().number + got.size()));
        EXPECT_EQ(got, expected);
    }
}

// A run that presents its frames (at once, on a clock of its own) keeps a
// timeline and its previews. A seek back keeps what the run had made past
// its target: watched on with the same keys, the run goes there again. A new
// key there makes the future anew: the furthest frame, the scenes and the
// pictures past it are forgotten, and come again as the new run makes them.
TEST(Seek, ANewKeyAfterASeekBackForgetsTheFutureTheTimelineHadSeen) {
    struct Clock final : host::WallClock {
        time_point t{};
        time_point now() const override { return t; }
        void sleep_until(time_point until) override { t = std::max(t, until); }
    } clock;
    struct Screen final : host::Presenter {
        bool prepare(const host::ShownFrame&) override { return true; }
        void show() override {}
    } screen;
    host::Pacer pacer{clock};
    host::PresentStats stats;
    auto key = [](char c, bool press) {
        host::ScriptedKey k = *host::scripted_key_named(std::string(1, c));
        k.press = press;
        return k;
    };
    struct Facts {
        std::uint64_t furthest;
        std::vector<host::TimelineChapter> chapters;
        std::size_t previews;
        std::uint64_t last_preview;
    };
    auto facts = [](const host::Run& run) {
        const host::TimelinePreview* last = run.previews().nearest(~0ULL);
        return Facts{run.timeline().furthest(), run.timeline().chapters(), run.previews().size(),
                     last ? last->frame : 0};
    };
    constexpr std::uint64_t watched = 1500, target = 15, key_at = 34, checked_at = 40, on_to = 900;
    for (const bool new_key : {true, false}) {
        SCOPED_TRACE(new_key ? "a seek back, then a new key" : "a seek back alone");
        ReplayRig rig(true);
        rig.more_parts = [&](host::FrontendParts& parts) {
            parts.presenting.emplace(host::Presenting{screen, pacer, stats});
        };
        std::optional<Facts> before, after, later;
        bool seeked = false;
        rig.run("invite", {"--dir", data}, [&](host::Run& run, std::uint64_t frame) {
            const std::pair<char, std::uint64_t> answers[] = {{'2', 10}, {'2', 20}, {'2', 30}, {'2', 40}, {'2', 50}};
            for (const auto& [k, at] : answers) {
                if (!seeked && frame == at) rig.live_keys.press(key(k, true));
                if (!seeked && frame == at + 3) rig.live_keys.press(key(k, false));
            }
            if (!seeked && frame == watched) {
                before = facts(run);
                run.seek(target);
                seeked = true;
            } else if (seeked && new_key && frame == key_at) {
                rig.live_keys.press(key('1', true));
            } else if (seeked && new_key && frame == key_at + 3) {
                rig.live_keys.press(key('1', false));
            } else if (seeked && frame == checked_at) {
                after = facts(run);
            } else if (seeked && frame == on_to) {
                later = facts(run);
                throw pc::HostStop{0};
            }
        });
        ASSERT_TRUE(before && after && later);
        ASSERT_GE(before->furthest, watched);
        ASSERT_GT(before->chapters.back().start, on_to) << "scenes past the key, to forget";
        ASSERT_GT(before->last_preview, on_to);
        if (!new_key) {
            EXPECT_EQ(after->furthest, before->furthest);
            EXPECT_EQ(after->chapters, before->chapters);
            EXPECT_EQ(after->previews, before->previews);
            continue;
        }
        // Forgotten from the frame after the key's on; made again since.
        EXPECT_EQ(after->furthest, checked_at);
        std::vector<host::TimelineChapter> kept;
        for (const host::TimelineChapter& c : before->chapters)
            if (c.start <= key_at) kept.push_back(c);
        ASSERT_GE(after->chapters.size(), kept.size());
        EXPECT_TRUE(std::equal(kept.begin(), kept.end(), after->chapters.begin()));
        for (const host::TimelineChapter& c : after->chapters) EXPECT_LE(c.start, checked_at) << c.name;
        EXPECT_EQ(after->last_preview, 0u);
        EXPECT_EQ(after->previews, 1u);
        EXPECT_EQ(later->furthest, on_to);
        EXPECT_LE(later->chapters.back().start, on_to);
        EXPECT_GT(later->chapters.size(), after->chapters.size()) << "the new run's own scenes";
        EXPECT_LE(later->last_preview, on_to);
        EXPECT_EQ(later->previews, host::TimelinePreviews::second_of(on_to) + 1);
    }
}

}  // namespace
