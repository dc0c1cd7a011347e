// The go-to entry: what a typed text goes to, and the keys it takes.
#include "host/core/go_to_entry.h"

#include <gtest/gtest.h>

namespace {

TEST(GoToEntry, ATypedFrameOrTimeIsItsFrameAndOtherTextNone) {
    // A bare number is taken as the frame itself; a colon or a point makes it a time, rounded to
    // the nearest frame. Sixty seconds after a colon are refused, not carried into the next
    // minute.
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"0", 0},
        {"1234", 1234},
        {"0:05", 350},  // 350.43 frames
        {"1:00", 4205},
        {"1:00.0", 4205},
        {"0:00.5", 35},
        {"1:00:00", 252311},
        {"", std::nullopt},
        {".", std::nullopt},
        {"1:60", std::nullopt},
        {"1.5.2", std::nullopt},
        {"::", std::nullopt},
    };
    for (const auto& [text, frame] : cases) EXPECT_EQ(host::frame_of_typed(text), frame) << "'" << text << "'";
}

TEST(GoToEntry, TakesEveryKeyWhileOpenAndSeeksOnEnter) {
    host::GoToEntry entry;
    host::ViewerAsks asks;
    EXPECT_FALSE(entry.key("Digit1", true, asks)) << "closed, a digit is the program's";
    EXPECT_TRUE(entry.key("KeyG", true, asks));
    // Semicolon types the colon, KeyA is swallowed without adding anything, and Backspace takes
    // back the 9, which leaves 1:05.
    for (const char* p : {"Digit1", "Semicolon", "Digit0", "KeyA", "Digit9", "Backspace", "Digit5"})
        EXPECT_TRUE(entry.key(p, true, asks)) << p;
    // A release is kept from the program as its press was, and it must not type a second 5.
    EXPECT_TRUE(entry.key("Digit5", false, asks)) << "its releases too";
    EXPECT_NE(entry.text().find("1:05_"), std::string::npos) << entry.text();
    EXPECT_TRUE(entry.key("Enter", true, asks));
    EXPECT_FALSE(entry.typing());
    // Rounding down would give 4555 here.
    EXPECT_EQ(asks.seek_to, 4556u);  // 65 s: 4555.6 frames

    // Fresh asks, since the first still hold the seek to 4556 and would hide whether Escape asked
    // for one.
    host::ViewerAsks left;
    entry.key("KeyG", true, left);
    entry.key("Digit7", true, left);
    EXPECT_TRUE(entry.key("Escape", true, left));
    EXPECT_FALSE(entry.typing());
    EXPECT_FALSE(left.seek_to) << "ESC leaves without a seek";
    EXPECT_FALSE(left.let_run);
}

TEST(GoToEntry, ShowsItsLineWhileTypingAndARefusalUntilTheNextKey) {
    host::GoToEntry entry;
    host::ViewerAsks asks;
    EXPECT_FALSE(entry.shown()) << "closed, nothing on the picture";
    entry.key("KeyG", true, asks);
    EXPECT_EQ(entry.shown(), entry.text());
    // The letter adds nothing, so Enter finds two colons alone, which name no frame.
    entry.key("KeyA", true, asks);
    entry.key("Semicolon", true, asks);
    entry.key("Semicolon", true, asks);
    entry.key("Enter", true, asks);
    EXPECT_FALSE(entry.typing());
    EXPECT_EQ(entry.shown(), entry.refused()) << "the refusal stays shown";
    // The refusal is only shown: it does not hold the keyboard.
    EXPECT_FALSE(entry.key("KeyX", true, asks)) << "closed again, a letter is the program's";
    entry.key("KeyG", true, asks);
    entry.key("Escape", true, asks);
    EXPECT_FALSE(entry.shown()) << "left, nothing on the picture";
}

}  // namespace
