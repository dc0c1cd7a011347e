// The key log: what every source gives, noted with its frame, and replayed
// from the list it writes at the very same calls.
#include "host/core/key_log.h"

#include <gtest/gtest.h>

#include "host/core/scripted_keys.h"

namespace {

using pc::KeyEvent;

KeyEvent scan(std::uint8_t b) { return {KeyEvent::Kind::scan_code, b, {}}; }
KeyEvent typed(std::uint8_t ascii, std::uint8_t code) { return {KeyEvent::Kind::keystroke, 0, {ascii, code}}; }

// One call the machine makes of its key source: after frame `frame` is
// shown, or (frame < 0) a BIOS key wait; and what a live source gives then.
struct Call {
    std::int64_t frame;
    std::vector<KeyEvent> given;
};

// A live source that gives what the calls say, in turn.
class LiveKeys final : public pc::KeySource {
public:
    explicit LiveKeys(const std::vector<Call>& calls) : calls_(calls) {}
    void after_frame(std::uint64_t, pc::KeyQueue& q) override { give(q); }
    pc::KeyWait key_wanted(pc::KeyQueue& q) override {
        return give(q) ? pc::KeyWait::key_given : pc::KeyWait::keys_later;
    }

private:
    bool give(pc::KeyQueue& q) {
        const auto& c = calls_[next_++];
        for (const KeyEvent& e : c.given) {
            if (e.kind == KeyEvent::Kind::scan_code) q.scan_code(e.scan_code);
            else q.keystroke(e.keystroke);
        }
        return !c.given.empty();
    }
    const std::vector<Call>& calls_;
    std::size_t next_ = 0;
};

// What the machine's queue holds after each call.
std::vector<std::vector<KeyEvent>> drive(pc::KeySource& keys, const std::vector<Call>& calls) {
    std::vector<std::vector<KeyEvent>> got;
    for (const Call& c : calls) {
        pc::KeyQueue q;
        if (c.frame >= 0) keys.after_frame(static_cast<std::uint64_t>(c.frame), q);
        else keys.key_wanted(q);
        got.emplace_back();
        while (auto e = q.pop()) got.back().push_back(*e);
    }
    return got;
}

TEST(KeyLog, AReplayOfTheLogGivesEveryKeyAtTheSameCall) {
    const std::vector<Call> calls = {
        {-1, {}},                  // a wait before the first frame
        {-1, {typed('2', 0x03)}},  // a terminal's keystroke there
        {0, {}},
        {1, {scan(0x03)}},  // a window's press...
        {-1, {}},
        {-1, {}},
        {-1, {scan(0x83)}},                         // ...and a page's release at the third wait
        {2, {scan(0xE0), scan(0x48), scan(0x1D)}},  // an extended key and a plain one together
        {3, {scan(0xE0)}},                          // a prefix alone
        {4, {scan(0xE0), scan(0xC8), typed(0, 0x50)}},
        {5, {}},
        {6, {scan(0x01)}},
    };
    LiveKeys live(calls);
    host::KeyLog log(live);
    const auto live_got = drive(log, calls);
    EXPECT_EQ(live_got[7], (std::vector<KeyEvent>{scan(0xE0), scan(0x48), scan(0x1D)})) << "passed on as given";

    std::vector<host::ScriptedKey> keys;
    ASSERT_FALSE(host::parse_key_list(host::key_list(log.keys()), keys)) << host::key_list(log.keys());
    host::ScriptedKeys replay(keys);
    EXPECT_EQ(drive(replay, calls), live_got) << host::key_list(log.keys());
    EXPECT_FALSE(replay.keys_left());
}

TEST(ScriptedKeys, AKeyForAWaitThatNeverCameComesWithTheNextFrame) {
    std::vector<host::ScriptedKey> keys;
    ASSERT_FALSE(host::parse_key_list("esc+@3w,esc-@5", keys));
    host::ScriptedKeys script(keys);
    const auto got = drive(script, {{2, {}}, {3, {}}, {4, {}}, {5, {}}});
    EXPECT_TRUE(got[0].empty());
    EXPECT_EQ(got[1], std::vector<KeyEvent>{scan(0x01)});
    EXPECT_TRUE(got[2].empty());
    EXPECT_EQ(got[3], std::vector<KeyEvent>{scan(0x81)});
}

}  // namespace
