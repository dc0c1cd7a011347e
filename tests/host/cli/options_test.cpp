/*
 * Command lines built in memory go through parse_command_line, and the tests look at the three
 * things it returns: the options, an error text that is empty on success, and the command tail
 * made of the arguments that are not options. The later tests hold the option table against its
 * other uses: the help text, the parser itself and the table in the README. An option added to the
 * table therefore has to appear in the help, parse with a sample value of its kind and be listed
 * in the README before these tests pass. No program is run.
 */
#include "host/cli/options.h"
#include "host/core/viewer_keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

namespace {

// The parser accepts --xms for intro and refuses it for advert, and the help of the two differs in
// the same way. Tests that name no program use intro.
const host::ProgramInfo intro{"invite", "an intro", true, true};
const host::ProgramInfo advert{"advert", "an advert", false};

host::ParsedCommandLine parse(std::vector<std::string> args, const host::ProgramInfo& info = intro) {
    return host::parse_command_line(args, info);
}

// Each row is parsed afresh, so a check sees the defaults for whatever its own arguments leave
// out.
TEST(Options, GoodCommandLines) {
    struct Row {
        std::vector<std::string> args;
        std::function<bool(const host::Options&)> check;
        const char* shows;
    };
    const std::vector<Row> rows = {
        {{},
         [](const host::Options& o) {
             // A scale of 0 can only mean that none was given, because --scale 0 is refused.
             return !o.headless && !o.frames && o.xms_kb == 16384 && o.scale == 0 && !o.dos_directory;
         },
         "defaults: no DOS directory, the host picks"},
        {{"--headless", "--frames", "10"},
         [](const host::Options& o) { return o.headless && o.frames == 10u; },
         "value as next argument"},
        {{"--frames=10"}, [](const host::Options& o) { return o.frames == 10u; }, "value after ="},
        {{"--scale", "3", "--square-pixels", "--integer-scaling", "--fullscreen"},
         [](const host::Options& o) { return o.scale == 3 && o.square_pixels && o.integer_scaling && o.fullscreen; },
         "window options"},
        {{"--xms=2048"}, [](const host::Options& o) { return o.xms_kb == 2048; }, "xms"},
        {{"--dir", "."}, [](const host::Options& o) { return o.dos_directory == "."; }, "dir"},
        {{"--trace", "t.jsonl", "--wav=s.wav", "--record", "r.y4m"},
         [](const host::Options& o) { return o.trace == "t.jsonl" && o.wav == "s.wav" && o.record == "r.y4m"; },
         "outputs"},
        {{"--screenshot", "5:a.png", "--screenshot=7:dir/b.PNG"},
         [](const host::Options& o) {
             // The number before the colon is the frame and the rest is the file, folder included.
             // Repeated options keep their order, and the extension may be in capitals.
             return o.screenshots.size() == 2 && o.screenshots[0].frame == 5 && o.screenshots[0].file == "a.png" &&
                    o.screenshots[1].frame == 7 && o.screenshots[1].file == "dir/b.PNG";
         },
         "repeated screenshots"},
        {{"--record", "a.mkv", "--record-size", "1080p", "--record-rate", "60"},
         [](const host::Options& o) {
             // A named size gives the height, and the width follows from 4:3: 1080 * 4 / 3 = 1440.
             return o.record_size == host::RecordSize{1440, 1080} && o.record_rate == 60;
         },
         "a named size and a rate"},
        {{"--record-size=720P", "--record-rate=30"},
         [](const host::Options& o) {
             return o.record_size == host::RecordSize{960, 720} && o.record_rate == 30;
         },
         "names in either case"},
        {{"--record-size", "4k"},
         [](const host::Options& o) {
             // Here the height is 2160, so the width is 2160 * 4 / 3 = 2880.
             return o.record_size == host::RecordSize{2880, 2160};
         },
         "4k"},
        {{"--record-size", "320x240"},
         [](const host::Options& o) {
             return o.record_size == host::RecordSize{320, 240};
         },
         "the smallest WxH"},
        {{"--contact-sheet", "s.png", "--contact-sheet-every", "1:30"},
         [](const host::Options& o) { return o.contact_sheet == "s.png" && o.contact_sheet_every_us == 90'000'000u; },
         "a contact sheet every 90 s"},
        {{"--contact-sheet", "s.png"},
         [](const host::Options& o) { return o.contact_sheet_every_us == 10'000'000u; },
         "every 10 s unless told"},
        {{"--help"}, [](const host::Options& o) { return o.help; }, "help"},
        {{"--version"}, [](const host::Options& o) { return o.version; }, "version"},
    };
    for (const Row& r : rows) {
        const auto p = parse(r.args);
        // The options are worth checking only when the error is empty, so a failure here explains
        // one on the next line.
        EXPECT_EQ(p.error, "") << r.shows;
        EXPECT_TRUE(r.check(p.options)) << r.shows;
    }
}

// A refused command line must say which option was at fault, so a row passes only if its text
// occurs in the message; some other error does not count.
TEST(Options, BadCommandLinesNameTheOption) {
    struct Row {
        std::vector<std::string> args;
        const host::ProgramInfo* info;
        // Usually the option's name. For a file name that is only an extension it is part of the
        // sentence, with the extension in small letters even when .WEBM was typed.
        const char* named;
    };
    // The rows cover an unknown option, a missing value, zero, a negative number, trailing text,
    // numbers outside the range, a value given to a flag, a folder that does not exist and an
    // empty file name. The same --xms 2048 that intro takes is an error for advert.
    const std::vector<Row> rows = {
        {{"--bogus"}, &intro, "--bogus"},
        {{"--frames"}, &intro, "--frames"},
        {{"--frames", "0"}, &intro, "--frames"},
        {{"--frames", "12x"}, &intro, "--frames"},
        {{"--frames=-1"}, &intro, "--frames"},
        {{"--scale", "0"}, &intro, "--scale"},
        {{"--scale", "17"}, &intro, "--scale"},
        {{"--xms", "2048"}, &advert, "--xms"},
        {{"--xms", "lots"}, &intro, "--xms"},
        {{"--headless=yes"}, &intro, "--headless"},
        {{"--dir", "/no/such/folder"}, &intro, "--dir"},
        {{"--screenshot", "5"}, &intro, "--screenshot"},
        {{"--screenshot", "x:a.png"}, &intro, "--screenshot"},
        {{"--screenshot", "5:a.jpg"}, &intro, "--screenshot"},
        {{"--trace="}, &intro, "--trace"},
        {{"--record", ".mp4"}, &intro, "a file name before .mp4"},
        {{"--record", "out/.WEBM"}, &intro, "a file name before .webm"},
        {{"--wav", ".wav"}, &intro, "--wav"},
        {{"--record", ".gif"}, &intro, "a file name before .gif"},
        {{"--record-size", "1440x1000"}, &intro, "--record-size"},  // not 4:3
        {{"--record-size", "962x721"}, &intro, "--record-size"},    // 4:3, but an odd height
        {{"--record-size", "160x120"}, &intro, "--record-size"},    // too small
        {{"--record-size", "7680x5760"}, &intro, "--record-size"},  // too large
        {{"--record-size", "1080"}, &intro, "--record-size"},
        {{"--record-size", "x"}, &intro, "--record-size"},
        {{"--record-rate", "25"}, &intro, "--record-rate"},
        {{"--record-rate", "70"}, &intro, "--record-rate"},
        {{"--contact-sheet", "s.jpg"}, &intro, "--contact-sheet"},
        {{"--contact-sheet-every", "0"}, &intro, "--contact-sheet-every"},
        {{"--contact-sheet-every", "ten"}, &intro, "--contact-sheet-every"},
        {{"--keys", "esc"}, &intro, "--keys"},
        {{"--keys", "esc@"}, &intro, "--keys"},
        {{"--keys", "pause@3"}, &intro, "--keys"},
        {{"--keys", "esc@3,,a@4"}, &intro, "--keys"},
        {{"--keys", "esc*@3"}, &intro, "--keys"},
    };
    for (const Row& r : rows) {
        const auto p = parse(r.args, *r.info);
        EXPECT_NE(p.error.find(r.named), std::string::npos) << r.args[0] << " gave '" << p.error << "'";
    }
}

// Each argument that is not an option goes into the tail with one space before it, so a tail that
// is not empty starts with a space, as DOS hands it to a program.
TEST(Options, CommandTailJoinsTheOtherArguments) {
    EXPECT_EQ(parse({}).command_tail, "");
    // The 3 belongs to --scale and leaves with it; it does not end up in the tail.
    EXPECT_EQ(parse({"/s2631", "--scale", "3"}).command_tail, " /s2631");
    // A single dash does not make an option: -x is passed on to the program.
    EXPECT_EQ(parse({"a", "--headless", "b", "-x"}).command_tail, " a b -x");
    // After a bare -- nothing is read as an option. The -- itself is dropped, and --scale 3
    // reaches the program, which is why the scale below stays 0.
    EXPECT_EQ(parse({"--headless", "--", "--scale", "3"}).command_tail, " --scale 3");
    EXPECT_EQ(parse({"--headless", "--", "--scale", "3"}).options.scale, 0);
}

// The tail area of a DOS program segment prefix has 127 bytes after its length byte, and the
// closing carriage return takes one of them. The limit applies to the joined tail with its spaces,
// not to a single argument.
TEST(Options, CommandTailHoldsAtMost126Characters) {
    const std::string arg125(125, 'x');
    EXPECT_EQ(parse({arg125}).error, "");  // with its leading space: 126
    EXPECT_EQ(parse({arg125}).command_tail.size(), 126u);
    // One more character makes 1 + 126 = 127, which is refused rather than cut.
    EXPECT_NE(parse({arg125 + "x"}).error, "");
    EXPECT_NE(parse({std::string(60, 'a'), std::string(65, 'b')}).error, "");  // 1 + 60 + 1 + 65
}

TEST(Options, KeysGrammar) {
    // Two taps give two keys each and the two single events one each, six in all. Both --keys
    // options feed one list, which is then sorted by frame: 0, 5, 7, 7, 300, 307.
    const auto p = parse({"--keys", "esc@300,up+@5,F1-@7", "--keys=space@0"});
    ASSERT_EQ(p.error, "");
    const auto& k = p.options.keys;
    ASSERT_EQ(k.size(), 6u);
    // in delivery order: by frame, stable
    EXPECT_EQ(k[0].frame, 0u);
    EXPECT_EQ(k[0].scan, 0x39);
    EXPECT_TRUE(k[0].press);
    EXPECT_EQ(k[1].frame, 5u);
    EXPECT_EQ(k[1].scan, 0x48);
    // The arrow keys send E0h before their code; 48h without it is the 8 of the keypad.
    EXPECT_TRUE(k[1].extended);
    EXPECT_TRUE(k[1].press);
    // Two keys fall on frame 7. The F1 release was given first, so a stable sort keeps it ahead of
    // the release of space.
    EXPECT_EQ(k[2].frame, 7u);
    EXPECT_EQ(k[2].scan, 0x3B);
    EXPECT_FALSE(k[2].extended);
    EXPECT_FALSE(k[2].press);
    EXPECT_FALSE(k[2].until_read) << "a release alone comes at its frame";
    EXPECT_EQ(k[3].frame, 7u);  // a tap's release, about 100 ms later
    EXPECT_EQ(k[3].scan, 0x39);
    EXPECT_FALSE(k[3].press);
    EXPECT_TRUE(k[3].until_read);
    EXPECT_EQ(k[4].frame, 300u);
    EXPECT_EQ(k[4].scan, 0x01);
    EXPECT_TRUE(k[4].press);
    // The tap at 300 is released seven frames later, as the tap at 0 is released at 7.
    EXPECT_EQ(k[5].frame, 307u);
    EXPECT_EQ(k[5].scan, 0x01);
    EXPECT_FALSE(k[5].press);
}

TEST(Options, KeyNames) {
    struct Row {
        const char* name;
        std::uint8_t scan;
        bool extended;
    };
    // The codes do not follow the names: 0 comes after 9 at 0Bh, and F11 and F12 sit at 57h and
    // 58h, away from F10 at 44h. A formula over the digits or function keys needs these
    // exceptions.
    const Row rows[] = {{"esc", 0x01, false}, {"enter", 0x1C, false}, {"space", 0x39, false}, {"a", 0x1E, false},
                        {"z", 0x2C, false},   {"1", 0x02, false},     {"0", 0x0B, false},     {"f10", 0x44, false},
                        {"f11", 0x57, false}, {"f12", 0x58, false},   {"up", 0x48, true},     {"down", 0x50, true},
                        {"left", 0x4B, true}, {"right", 0x4D, true}};
    for (const Row& r : rows) {
        const auto k = host::scripted_key_named(r.name);
        // ASSERT rather than EXPECT, because the lines below dereference the result.
        ASSERT_TRUE(k) << r.name;
        EXPECT_EQ(k->scan, r.scan) << r.name;
        EXPECT_EQ(k->extended, r.extended) << r.name;
    }
}

TEST(Options, HelpListsXmsOnlyWhereItIsAnOption) {
    EXPECT_NE(host::help_text(intro, {}).find("--xms"), std::string::npos);
    EXPECT_EQ(host::help_text(advert, {}).find("--xms"), std::string::npos);
    // rfind with position 0 can match only at the start, so this asks whether the help begins with
    // the usage line.
    EXPECT_EQ(host::help_text(advert, {}).rfind("Usage: advert", 0), 0u);
}

TEST(Options, HelpListsEveryOptionItTakes) {
    for (const host::ProgramInfo* info : {&intro, &advert}) {
        const std::string help = host::help_text(*info, host::documented_window_keys());
        // options_of leaves out what the program does not take. The two spaces before the synopsis
        // and the one after it tie the match to a whole entry, so a longer option that starts
        // alike does not satisfy it.
        for (const host::OptionEntry* o : host::options_of(*info))
            EXPECT_NE(help.find("  " + host::option_synopsis(*o) + " "), std::string::npos) << o->name;
        std::istringstream lines(help);
        // 79 columns leave the last one of an 80-column terminal free, so no line wraps.
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
    }
}

// The keys of the window as --help lists them: the bar with its click and
// drag for both programs, sound only for the one that plays it.
TEST(Options, HelpKeysSpeakOfTheBarAndOfSoundOnlyWhereThereIsSound) {
    for (const host::ProgramInfo* info : {&intro, &advert}) {
        const std::string help = host::help_text(*info, host::documented_window_keys());
        // Only the part from this heading on is searched, since a word in the option list above
        // would spoil the result. If the heading is missing, find gives npos and substr throws,
        // which fails the test.
        const std::string keys = help.substr(help.find("Keys of the window:"));
        for (const char* word : {"The bar", "click", "drag"})
            EXPECT_NE(keys.find(word), std::string::npos) << info->name << " lacks " << word;
        // The comparison works both ways: the word must be there for a program with sound and
        // absent for one without.
        EXPECT_EQ(keys.find("sound") != std::string::npos, info->has_sound) << info->name << ":\n" << keys;
    }
}

// Every viewer's key of the one table is listed, by its keycap, in --help.
TEST(Options, HelpListsEveryViewersKeyOfTheTable) {
    // Keys added to the window's table are not picked up here; their keycaps have to be added to
    // the list below by hand.
    const std::string help = host::help_text(intro, host::documented_window_keys());
    for (const std::string_view cap :
         {"Space", ". and ,", "Left and Right", "Down and Up", "Home", "[ and ]", "Backspace", "Alt+Enter", "F12"})
        EXPECT_NE(help.find("  " + std::string(cap) + " "), std::string::npos) << cap;
}

// Every option of the table parses with the kind of value it says it takes.
TEST(Options, TheTableParsesWhatItLists) {
    // Each entry gets the shortest sample its kind accepts, parsed as intro. A new kind of value
    // needs a sample here, or its options are parsed without one and fail.
    for (const host::OptionEntry& o : host::option_table()) {
        std::vector<std::string> args{std::string(o.name)};
        // One value serves all the numeric options, so 2 has to lie within the range of each.
        if (o.kind == host::ValueKind::number) args.push_back("2");
        if (o.kind == host::ValueKind::folder) args.push_back(".");
        if (o.kind == host::ValueKind::file) args.push_back("out.png");  // a name every output takes
        if (o.kind == host::ValueKind::keys) args.push_back("esc@1");
        if (o.kind == host::ValueKind::screenshot) args.push_back("1:a.png");
        if (o.kind == host::ValueKind::inspection) args.push_back("1:a.json");
        if (o.kind == host::ValueKind::inspection) args.push_back("1:a.json");
        // The choices are one text parted by spaces, and the first is taken. With a single choice
        // find gives npos and substr returns the whole text.
        if (o.kind == host::ValueKind::choice) args.push_back(std::string(o.choices.substr(0, o.choices.find(' '))));
        EXPECT_EQ(parse(args).error, "") << o.name;
        // The value's name as the help shows it must be empty exactly for the options that take
        // none.
        EXPECT_EQ(o.value.empty(), o.kind == host::ValueKind::none) << o.name;
    }
}

TEST(Options, TheReadmeTableSaysWhatTheTableSays) {
    // DEMOS_SOURCE_DIR is a string literal set by the build and joined to the file name at compile
    // time, so the test finds the README from any working folder.
    std::ifstream in(DEMOS_SOURCE_DIR "/README.md");
    ASSERT_TRUE(in) << "README.md not found";
    std::string readme_table, line;
    bool inside = false;
    while (std::getline(in, line)) {
        // The heading is tested before the end of the table, so it is collected too. Lines before
        // it are passed over, and the first later line that does not start with a bar ends the
        // table.
        if (line == "| option | meaning |") inside = true;
        if (inside && line.rfind("|", 0) != 0) break;
        if (inside) readme_table += line + "\n";
    }
    // The texts must agree byte for byte, order of rows included. After a change to the option
    // table, the README needs the text that this failure prints.
    EXPECT_EQ(readme_table, host::markdown_option_table()) << "the README's table of options should read:\n"
                                                           << host::markdown_option_table();
}

}  // namespace
