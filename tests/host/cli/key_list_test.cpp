// The list of keys --keys reads and --save-keys writes, and the times --from takes.
#include "host/cli/key_list.h"

#include <gtest/gtest.h>

#include <fstream>

#include "host/cli/options.h"
#include "scratch_folder.h"

namespace {

using host::ScriptedKey;

// parse_key_list returns a message for a list it refuses and nothing for one it accepts, so a set
// bad fails the calling test. EXPECT lets the test run on, and the caller then compares whatever
// keys were stored.
std::vector<ScriptedKey> parsed(std::string_view list) {
    std::vector<ScriptedKey> keys;
    const auto bad = host::parse_key_list(list, keys);
    EXPECT_FALSE(bad) << list << ": " << bad.value_or("");
    return keys;
}

TEST(KeyList, EveryKindOfKeyReadsBackAsItWasWritten) {
    struct Row {
        ScriptedKey key;
        const char* item;
    };
    // Fields left out keep their defaults: press is true, so only releases spell it out, and the
    // flags are off.
    ScriptedKey up{.scan = 0x48, .extended = true, .press = false, .frame = 7};
    // A scan code without a name is written in hex, with e0 in front when extended: 1Dh gives
    // 0x1d, or 0xe01d as the extended key.
    ScriptedKey ctrl{.scan = 0x1D, .frame = 40};
    ScriptedKey right_ctrl{.scan = 0x1D, .extended = true, .frame = 40};
    ScriptedKey lone_prefix{
        .scan = 0x60, .press = false, .frame = 41};  // E0h with nothing after it: the byte as it came
    ScriptedKey at_wait{.scan = 0x02, .at_wait = true, .frame = 12};
    // The wait number is written as stored and dropped when it is 0: wait = 2 gives @12w2, while
    // the key above gives a bare @12w.
    ScriptedKey third_wait{.scan = 0x02, .press = false, .at_wait = true, .wait = 2, .frame = 12};
    // The four hex digits are the character, then the scan code: '1' is 31h, so with scan 02h the
    // item is typed:3102. Without a character the first two digits are 00.
    ScriptedKey typed{.scan = 0x02, .at_wait = true, .typed = true, .ascii = '1', .frame = 12};
    ScriptedKey typed_at_frame{.scan = 0x50, .typed = true, .frame = 90};
    const Row rows[] = {
        {{.scan = 0x01, .frame = 300}, "esc+@300"},
        {up, "up-@7"},
        {ctrl, "0x1d+@40"},
        {right_ctrl, "0xe01d+@40"},
        {lone_prefix, "0x60-@41"},
        {at_wait, "1+@12w"},
        {third_wait, "1-@12w2"},
        {typed, "typed:3102@12w"},
        {typed_at_frame, "typed:0050@90"},
    };
    std::vector<ScriptedKey> all;
    for (const Row& r : rows) {
        EXPECT_EQ(host::key_item(r.key), r.item);
        // Comparing with a list of exactly one key also proves that an item with + or - adds no
        // release of its own.
        EXPECT_EQ(parsed(r.item), std::vector<ScriptedKey>{r.key}) << r.item;
        all.push_back(r.key);
    }
    // The rows are not in frame order (300, then 7, then 40), so this holds only while writing and
    // parsing both keep the order of the list.
    EXPECT_EQ(parsed(host::key_list(all)), all) << "a whole list, as --save-keys writes it";
}

// The release waits, past its frame, for the program to read the key.
TEST(KeyList, ATapIsAPressAndAReleaseSevenFramesLaterAndCaseDoesNotMatter) {
    const auto keys = parsed("ESC@300");
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(host::key_item(keys[0]), "esc+@300");
    EXPECT_FALSE(keys[0].until_read);
    EXPECT_EQ(host::key_item(keys[1]), "esc-@307");
    // The item text shows only the frame, so the flag has to be checked apart from it.
    EXPECT_TRUE(keys[1].until_read);
}

// A comma with the line break and spaces after it parts two items once, a tab alone parts them
// too, and the closing CR LF adds no empty item.
TEST(KeyList, AFileMayPartItemsByLinesAndSpaces) { EXPECT_EQ(parsed("esc+@1,\n  a+@2\tb+@3\r\n").size(), 3u); }

TEST(KeyList, BadItemsAreNamed) {
    // Among the refused: a missing @ or frame number, a code of 80h, an E0h prefix with no code
    // after it, a single hex digit, typed codes that are not four digits, a tap at a wait, text
    // after the w, an empty item between commas and an empty list.
    const char* bad[] = {"esc",           "esc@",   "0x80+@1",  "0xe0+@1", "0x1+@1",       "typed:31@1",
                         "typed:3102x@1", "esc@1w", "esc+@1w-", "esc+@w",  "esc+@1,,a+@2", ""};
    for (const char* list : bad) {
        std::vector<ScriptedKey> keys;
        EXPECT_TRUE(host::parse_key_list(list, keys)) << "'" << list << "' should be refused";
    }
}

TEST(KeyList, KeysComeFromAFileWithAnAt) {
    test_kit::ScratchFolder scratch{"key_list_test"};
    const auto file = scratch.path() / "keys.txt";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // parser opens it.
    std::ofstream(file) << "2+@10,2-@13\n";
    const host::ProgramInfo info{"invite", "an intro", true};
    const auto good = host::parse_command_line({"--keys", "@" + file.string(), "--keys", "esc@50"}, info);
    EXPECT_EQ(good.error, "");
    // Repeated --keys add up: two keys from the file, then the press and release of the tap.
    EXPECT_EQ(good.options.keys.size(), 4u);
    const auto missing = host::parse_command_line({"--keys", "@" + (scratch.path() / "none").string()}, info);
    EXPECT_NE(missing.error.find("cannot read"), std::string::npos) << missing.error;
}

// What --save-keys writes of a run without keys is a list --keys reads back.
TEST(KeyList, ARunWithoutKeysSavesAListThatReadsBack) {
    test_kit::ScratchFolder scratch{"key_list_test"};
    const auto file = scratch.path() / "none.txt";
    std::ofstream(file) << host::key_list({});
    const host::ProgramInfo info{"advert", "an advert", false};
    const auto back = host::parse_command_line({"--keys", "@" + file.string()}, info);
    EXPECT_EQ(back.error, "");
    EXPECT_TRUE(back.options.keys.empty());
    // On the command line an empty list is still a mistake.
    EXPECT_NE(host::parse_command_line({"--keys", ""}, info).error, "");
}

// A message that quotes the input shows its control bytes escaped, so that
// a list cannot set the terminal's title, clear it or colour what follows,
// and cuts a long item short.
TEST(KeyList, MessagesQuotingTheInputAreSafeOnATerminal) {
    test_kit::ScratchFolder scratch{"key_list_test"};
    const host::ProgramInfo info{"advert", "an advert", false};
    // After one good item come the sequences that set a title, clear the screen and change the
    // colour, then 9Bh, the one-byte form of ESC [, both raw and as UTF-8.
    const std::string hostile = "esc@1,\033]0;PWNED\a\033[2J\033[31mred@5\r\n\x9b\xc2\x9b";
    // 2^20 letters and the two characters of @1 make the 1048578 bytes that the shortened message
    // must report.
    const std::string long_item = std::string(1 << 20, 'x') + "@1";
    const struct {
        const char* shows;
        std::vector<std::string> args;
        const char* says;  // a part of the message
    } rows[] = {
        {"a list in the option", {"--keys", hostile}, "\\x1b]0;PWNED\\x07\\x1b[2J\\x1b[31mred@5\\r\\n\\x9b\\xc2\\x9b"},
        {"a list in a file", {"--keys", "@" + (scratch.path() / "k").string()}, "\\x1b]0;PWNED\\x07"},
        {"a long item", {"--keys", long_item}, "... (1048578 bytes)"},
        {"an unknown option", {"--\033[2Jx"}, "unknown option --\\x1b[2Jx"},
    };
    // Binary mode keeps the CR LF as given. The rows hold only the path, so writing the file here,
    // before the loop, is early enough.
    std::ofstream(scratch.path() / "k", std::ios::binary) << hostile;
    for (const auto& r : rows) {
        const std::string error = host::parse_command_line(r.args, info).error;
        EXPECT_NE(error.find(r.says), std::string::npos) << r.shows << ": " << error.substr(0, 300);
        EXPECT_LT(error.size(), 1000u) << r.shows;
        for (const char c : error) {
            // Plain char may be signed, which would make 9Bh negative. As unsigned, the test below
            // accepts printable ASCII and nothing else, so a line break in the message fails too.
            const auto b = static_cast<unsigned char>(c);
            EXPECT_TRUE(b >= 0x20 && b != 0x7f && b < 0x80) << r.shows << ": a raw byte " << int{b};
        }
    }
}

TEST(ClipStart, FromTakesAFrameOrATime) {
    struct Row {
        const char* text;
        std::optional<std::uint64_t> frame;
        std::uint64_t time_us;
    };
    // A bare number is a frame; a colon makes it a time. 1:02:03 is 3600 + 120 + 3 = 3723 s, and
    // without an hours field the minutes may pass 59, so 90:00 is 5400 s.
    const Row good[] = {
        {"0", 0, 0},
        {"4205", 4205, 0},
        {"1:23.5", std::nullopt, 83'500'000},
        {"0:00.000001", std::nullopt, 1},
        {"2:00", std::nullopt, 120'000'000},
        {"1:02:03", std::nullopt, 3'723'000'000},
        {"90:00", std::nullopt, 5'400'000'000},
    };
    const host::ProgramInfo info{"advert", "an advert", false};
    for (const Row& r : good) {
        const auto p = host::parse_command_line({"--from", r.text}, info);
        ASSERT_EQ(p.error, "") << r.text;
        ASSERT_TRUE(p.options.from) << r.text;
        EXPECT_EQ(p.options.from->frame, r.frame) << r.text;
        if (!r.frame) {
            EXPECT_EQ(p.options.from->time_us, r.time_us) << r.text;
        }
    }
    // Seconds stop at 59, and so do minutes once hours are given. A point needs one to six digits
    // after it, since a seventh would be finer than a microsecond.
    for (const char* bad : {"", "-1", "1:", ":5", "1:60", "1:5.", "1:05.1234567", "1:60:00", "1:2:3:4", "x"}) {
        const auto p = host::parse_command_line({"--from", bad}, info);
        EXPECT_NE(p.error.find("--from"), std::string::npos) << "'" << bad << "' should be refused";
    }
}

}  // namespace
