/*
 * Turns the command line into an Options value and writes the help text and the Markdown option
 * table from the same rows. One table row holds an option's spelling, its meaning and the function
 * that checks and stores its value, so parsing and documentation cannot list different options.
 * parse_command_line finds the row, obtains the value and calls its function, which returns an
 * empty string on success or the wanted form on failure. Arguments that are not options are
 * gathered for the DOS program and joined at the end. The table is constant; results live in the
 * ParsedCommandLine handed back.
 */
#include "host/cli/options.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <limits>

#include "host/cli/text_fields.h"
#include "pc/scan_codes.h"

namespace host {

namespace {

// The case of the extension does not matter, so `shot.PNG` passes. A bare `.png` fails, because
// std::filesystem takes a name that only begins with a dot as all stem and no extension.
bool ends_with_png(const std::filesystem::path& p) {
    return lower(p.extension().string()) == ".png" && !p.stem().empty();
}

}  // namespace

// Gives microseconds, or nothing when the text is malformed. For `1:02:03.5` the loop makes whole
// 1, then 1 * 60 + 2 = 62; the end computes (62 * 60 + 3) * 1000000 + 500000 = 3723500000. With
// the limits below the largest result is about 3.6e15, far inside 64 bits.
std::optional<std::uint64_t> parse_time_us(std::string_view text) {
    // Seconds with up to six decimals, after up to two "N:" parts.
    std::uint64_t whole = 0;
    int parts = 0;
    for (;;) {
        const auto colon = text.find(':');
        if (colon == std::string_view::npos) break;
        const auto n = parse_number<std::uint64_t>(text.substr(0, colon), 0, 1'000'000);
        // Only the leading part may reach 60: `90:00` is ninety minutes, while `1:75:00` is
        // refused because the second part must stay below 60. A third colon is refused too.
        if (!n || ++parts > 2 || (parts > 1 && *n >= 60)) return std::nullopt;
        whole = whole * 60 + *n;
        text.remove_prefix(colon + 1);
    }
    const auto dot = text.find('.');
    const std::string_view seconds_text = text.substr(0, dot);
    // After a colon the seconds stop at 59 and take at most two digits, so `1:005` is refused.
    // Without a colon the text is plain seconds up to 1000000000, which is why ten digits are let
    // through.
    const auto seconds = parse_number<std::uint64_t>(seconds_text, 0, parts > 0 ? 59 : 1'000'000'000);
    if (!seconds || seconds_text.size() > (parts > 0 ? 2u : 10u)) return std::nullopt;
    std::uint64_t micro = 0;
    if (dot != std::string_view::npos) {
        const std::string_view fraction = text.substr(dot + 1);
        if (fraction.empty() || fraction.size() > 6) return std::nullopt;
        const auto f = parse_number<std::uint64_t>(fraction, 0, 999'999);
        if (!f) return std::nullopt;
        micro = *f;
        // The number of digits sets the scale, not the value: `.5` becomes 500000, and `.05`, read
        // as 5 with two digits, becomes 50000.
        for (std::size_t i = fraction.size(); i < 6; ++i) micro *= 10;
    }
    return ((whole * 60) + *seconds) * 1'000'000 + micro;
}

// Each argument is preceded by a blank, the first one too, so `a` and `b` give ` a b` and no
// arguments give an empty tail. Those blanks count towards the limit that parse_command_line
// checks.
std::string dos_command_tail(const std::vector<std::string>& arguments) {
    std::string tail;
    for (const std::string& a : arguments) tail += " " + a;
    return tail;
}

namespace {

// Takes the flag as a pointer to member so that one function serves all the options without a
// value. The empty string it returns means success, as for the other functions the table calls.
std::string set_flag(bool Options::*flag, Options& o) {
    o.*flag = true;
    return {};
}

// A value that begins with `@` names a file; anything else is the list itself. Keys are appended
// to those already in the options, so a repeated --keys adds to the earlier ones, and
// parse_command_line puts them in frame order afterwards.
std::string apply_keys(Options& o, std::string_view value) {
    std::string from_file;
    std::string_view list = value;
    if (!value.empty() && value.front() == '@') {
        // A list kept in a file, as --save-keys writes one.
        const std::filesystem::path file(value.substr(1));
        const std::string name = printable(file.string(), 200);
        std::FILE* in = std::fopen(file.c_str(), "rb");
        if (!in) return "cannot read " + name + ": " + std::strerror(errno);
        char chunk[4096];
        // A list of keys is small; a device that never ends is not one.
        for (std::size_t n; from_file.size() <= longest_key_list && (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
            from_file.append(chunk, n);
        // The loop tests the size before each read, so the text can pass the limit by at most one
        // chunk before reading stops. A list of exactly the limit is still accepted.
        if (from_file.size() > longest_key_list) {
            std::fclose(in);
            return name + " is longer than a list of keys can be";
        }
        const bool failed = std::ferror(in) != 0;
        // errno is kept before fclose, which may overwrite it and would then make the message name
        // the wrong cause.
        const int error = errno;
        std::fclose(in);
        if (failed) return "cannot read " + name + ": " + std::strerror(error);
        // A file of no items (a run without keys saves a blank line) holds no keys.
        if (from_file.find_first_not_of(" \t\r\n") == std::string::npos) return {};
        // The view now points into from_file, which therefore has to be declared outside this
        // block and live until the parse below is done.
        list = from_file;
    }
    // Parsed straight into the options' keys: a long list is kept once.
    const std::size_t before = o.keys.size();
    // parse_key_list may have appended good items before it met the bad one. Cutting back to the
    // earlier size drops those and keeps the keys of previous --keys options.
    if (const auto bad = parse_key_list(list, o.keys)) {
        o.keys.resize(before);
        return quoted_input(*bad) + " is not KEY@FRAME, KEY+@FRAME or KEY-@FRAME";
    }
    return {};
}

// Splits at the first colon, so the file name may itself hold colons: `12:a:b.png` is frame 12 and
// the file `a:b.png`. Each use appends a request, which lets the option repeat. On failure the
// text returned is the form wanted, which the caller puts in parentheses after the bad value.
std::string apply_screenshot(Options& o, std::string_view value) {
    const auto colon = value.find(':');
    if (colon == std::string_view::npos) return "FRAME:FILE.png";
    const auto frame =
        parse_number<std::uint64_t>(value.substr(0, colon), 0, std::numeric_limits<std::uint64_t>::max());
    const std::filesystem::path file = value.substr(colon + 1);
    if (!frame) return "FRAME:FILE.png, FRAME a frame number";
    if (!ends_with_png(file)) return "FRAME:FILE.png, FILE ending in .png";
    o.screenshots.push_back({*frame, file});
    return {};
}

std::string apply_inspect(Options& o, std::string_view value) {
    const auto colon = value.find(':');
    const char* form = "FRAME:FILE.json or FRAME:FOLDER/";
    if (colon == std::string_view::npos) return form;
    const auto frame =
        parse_number<std::uint64_t>(value.substr(0, colon), 0, std::numeric_limits<std::uint64_t>::max());
    if (!frame) return std::string(form) + ", FRAME a frame number";
    const std::string_view name = value.substr(colon + 1);
    const std::filesystem::path file = name;
    // The trailing slash alone decides between folder and file, without a look at the disk:
    // `5:out/` is a folder request, and `5:out` is refused for want of `.json`. The last member of
    // the entry records which it was.
    if (!name.empty() && name.back() == '/') {
        o.inspections.push_back({*frame, file, true});
        return {};
    }
    if (lower(file.extension().string()) != ".json" || file.stem().empty())
        return std::string(form) + ", FILE ending in .json, FOLDER in /";
    o.inspections.push_back({*frame, file, false});
    return {};
}

// Stores a file name through a pointer to member, so the plain output options share these checks.
// A repeated option replaces the earlier name.
std::string apply_output(std::optional<std::filesystem::path> Options::*output, Options& o, std::string_view value) {
    if (value.empty()) return "a file name";
    // ".mp4" alone names no file but a format: a name is missing before it.
    const std::string leaf = lower(std::filesystem::path(value).filename().string());
    // Only the last component is compared, so `clips/.mp4` is refused as well as `.mp4`. A name
    // ending in a slash has an empty last component and passes, which --record needs for its
    // folder of pictures. Other dot names, such as `.hidden`, are accepted.
    for (const char* ext : {".y4m", ".mp4", ".mkv", ".webm", ".gif", ".webp", ".apng", ".wav", ".jsonl", ".png"})
        if (leaf == ext) return std::string("a file name before ") + ext;
    o.*output = value;
    return {};
}

// WxH, or a name for a common height; square pixels at 4:3 either way.
std::string apply_record_size(Options& o, std::string_view value) {
    constexpr std::string_view wanted = "WxH at 4:3 (as 1440x1080), or 720p, 1080p or 4k";
    static constexpr struct {
        std::string_view name;
        RecordSize size;
    } named[] = {{"720p", {960, 720}}, {"1080p", {1440, 1080}}, {"4k", {2880, 2160}}};
    for (const auto& n : named)
        if (lower(std::string(value)) == n.name) {
            o.record_size = n.size;
            return {};
        }
    const auto x = value.find('x');
    if (x == std::string_view::npos) return std::string(wanted);
    const auto w = parse_number<int>(value.substr(0, x), 1, 1 << 20);
    const auto h = parse_number<int>(value.substr(x + 1), 1, 1 << 20);
    // Cross-multiplying keeps the ratio test exact in whole numbers: 1440 * 3 and 1080 * 4 are
    // both 4320. The bound of 1 << 20 on each side keeps the products well inside an int.
    if (!w || !h || *w * 3 != *h * 4) return std::string(wanted);
    // Even sides, as 4:2:0 video needs, and no larger than 8K's height.
    if (*w < 320 || *h > 4320 || *w % 2 || *h % 2) return "an even WxH at 4:3 from 320x240 to 5760x4320";
    o.record_size = RecordSize{*w, *h};
    return {};
}

using K = ValueKind;

// The help text of --keys below spells out the 7 as words in a string. This stops the build when
// the constant changes, so that the text gets changed with it.
static_assert(pc::tap_release_frames == 7, "--keys says a tapped key is released 7 frames later");

// The order of the rows is the order in the help and in the Markdown table. An empty value name
// marks an option that takes no value, and parse_command_line relies on that. It does not check a
// value against the choices listed in a row; the row's function does, so a new choice has to be
// added in both places. The view passed to that function points into a string that lasts for one
// pass of the parsing loop, so whatever is stored must be a copy.
constexpr OptionEntry options[] = {
    {"--help", "", K::none, "", "show this help and exit", false,
     [](Options& o, std::string_view) { return set_flag(&Options::help, o); }},
    {"--version", "", K::none, "", "show the version and exit", false,
     [](Options& o, std::string_view) { return set_flag(&Options::version, o); }},
    {"--fullscreen", "", K::none, "", "start in desktop full screen (Alt+Enter toggles)", false,
     [](Options& o, std::string_view) { return set_flag(&Options::fullscreen, o); }},
    {"--scale", "N", K::number, "", "initial window size, N times the picture (1 to 16; no larger than the screen)",
     false,
     [](Options& o, std::string_view v) -> std::string {
         const auto n = parse_number<int>(v, 1, 16);
         if (!n) return "a whole number from 1 to 16";
         o.scale = *n;
         return {};
     }},
    {"--square-pixels", "", K::none, "", "show pixels square instead of at 4:3", false,
     [](Options& o, std::string_view) { return set_flag(&Options::square_pixels, o); }},
    {"--integer-scaling", "", K::none, "", "scale by whole multiples only", false,
     [](Options& o, std::string_view) { return set_flag(&Options::integer_scaling, o); }},
    {"--keep-open", "", K::none, "",
     "at the end the window stays on the last frame, its timeline usable, to seek back and watch again; "
     "ESC or closing the window then closes it (the exit status is the program's)",
     false, [](Options& o, std::string_view) { return set_flag(&Options::keep_open, o); }},
    {"--pause-on-blur", "", K::none, "",
     "pause while the window has not the keyboard's focus, and go on when it has it back", false,
     [](Options& o, std::string_view) { return set_flag(&Options::pause_on_blur, o); }},
    {"--look", "LOOK", K::choice, "sharp crt pixels",
     "how the window enlarges the picture: `sharp` (the default), `crt` (scan lines and a soft glow) or "
     "`pixels` (hard blocks); c cycles them; frames, screenshots and recordings are the picture itself",
     false,
     [](Options& o, std::string_view v) -> std::string {
         if (v != "sharp" && v != "crt" && v != "pixels") return "sharp, crt or pixels";
         o.look = v;
         return {};
     }},
    {"--volume", "N", K::number, "",
     "the volume you hear at the start, 0 to 100 (%; 9 and 0 change it); traces, WAV files and recordings keep the "
     "music as played",
     false,
     [](Options& o, std::string_view v) -> std::string {
         const auto n = parse_number<int>(v, 0, 100);
         if (!n) return "a whole number from 0 to 100";
         o.volume = *n;
         return {};
     }},
    {"--dir", "DIR", K::folder, "",
     "the DOS current directory (default: the folder of the installed data, `../share/vgademos/` "
     "from the program's own folder, or else the current folder)",
     false,
     [](Options& o, std::string_view v) -> std::string {
         // The error_code form makes a path that cannot be examined count as not a folder instead
         // of throwing out of the parser.
         std::error_code ec;
         if (v.empty() || !std::filesystem::is_directory(v, ec)) return "not a folder";
         o.dos_directory = v;
         return {};
     }},
    {"--console", "WHERE", K::choice, "window terminal",
     "where the DOS console is: `window` or `terminal` (default: the terminal when standard input is a "
     "terminal, pipe or file; else the window); with `--headless`, `window` keeps it on the emulated screen "
     "as a window shows it",
     false,
     [](Options& o, std::string_view v) -> std::string {
         if (v == "window") o.console = ConsoleChoice::window;
         else if (v == "terminal") o.console = ConsoleChoice::terminal;
         else return "window or terminal";
         return {};
     }},
    {"--color", "WHEN", K::choice, "always never auto",
     "colour the text screen left on standard output: `always`, `never` or `auto` (default: only when standard "
     "output is a terminal)",
     false,
     [](Options& o, std::string_view v) -> std::string {
         if (v == "always") o.colour = ColourChoice::always;
         else if (v == "never") o.colour = ColourChoice::never;
         else if (v == "auto") o.colour = ColourChoice::automatic;
         else return "always, never or auto";
         return {};
     }},
    {"--vsync", "", K::none, "", "present at each display refresh the frame due then", false,
     [](Options& o, std::string_view) { return set_flag(&Options::vsync, o); }},
    {"--stats", "", K::none, "", "print the pacing and sound figures at exit (headless: the frames shown and the CPU)",
     false, [](Options& o, std::string_view) { return set_flag(&Options::stats, o); }},
    {"--xms", "KB", K::number, "", "size of the extended memory pool in kilobytes, default 16384", true,
     [](Options& o, std::string_view v) -> std::string {
         const auto n = parse_number<std::uint32_t>(v, 0, 1048576);
         if (!n) return "kilobytes from 0 to 1048576";
         o.xms_kb = *n;
         return {};
     }},
    {"--headless", "", K::none, "", "no window, no audio device; runs as fast as it can", false,
     [](Options& o, std::string_view) { return set_flag(&Options::headless, o); }},
    {"--from", "T", K::number, "",
     "run ahead unseen to frame T, or to the time T as `1:23.5`, and start showing and writing there; "
     "`--frames` then counts from T",
     false,
     [](Options& o, std::string_view v) -> std::string {
         // A colon decides the meaning: `90` is frame 90, `1:30` is 90000000 microseconds, and
         // `1.5` is refused because without a colon it must be a whole frame number. Starting from
         // a fresh ClipStart means a second --from replaces the first entirely and leaves no time
         // behind beside a frame.
         ClipStart start;
         if (v.find(':') != std::string_view::npos) {
             const auto t = parse_time_us(v);
             if (!t) return "a frame number, or a time as M:SS.s";
             start.time_us = *t;
         } else {
             const auto n = parse_number<std::uint64_t>(v, 0, std::numeric_limits<std::uint64_t>::max());
             if (!n) return "a frame number, or a time as M:SS.s";
             start.frame = *n;
         }
         o.from = start;
         return {};
     }},
    {"--frames", "N", K::number, "", "end after N frames have been shown", false,
     [](Options& o, std::string_view v) -> std::string {
         const auto n = parse_number<std::uint64_t>(v, 1, std::numeric_limits<std::uint64_t>::max());
         if (!n) return "a number of frames, at least 1";
         o.frames = *n;
         return {};
     }},
    {"--keys", "LIST", K::keys, "",
     "scripted keys, comma separated: `esc@300` presses ESC when frame 300 is shown and releases it 7 frames "
     "(about 100 ms) later, or once the program has read it; `esc+@300` press only, `esc-@310` release only; names: "
     "esc, enter, space, a-z, 0-9, f1-f12, up, "
     "down, left, right, or a make code as `0x1d`, `0xe01d`; `1+@12w` at the BIOS's key wait before frame 12 and "
     "`typed:3102@12w` "
     "a typed keystroke (as `--save-keys` writes them); `@FILE` reads the list from a file",
     false, apply_keys},
    {"--save-keys", "FILE", K::file, "",
     "write every key that reached the program, at its frame, as a list for `--keys @FILE`", false,
     [](Options& o, std::string_view v) { return apply_output(&Options::save_keys, o, v); }},
    {"--screenshot", "N:FILE.png", K::screenshot, "", "save frame N as shown (320x200, or the text screen); may repeat",
     false, apply_screenshot},
    {"--record", "FILE", K::file, "",
     "every frame: `.y4m` (4:4:4); `.mp4` (H.264, AAC: plays everywhere, a video site), `.mkv` (lossless: FFV1, "
     "FLAC; an archive) or `.webm` (VP9, Opus) with the music; a looping clip without sound, `.gif` (each frame's "
     "own palette, exact; a chat or a README), `.webp` (lossless, smaller; the web) or `.apng` (lossless); or a "
     "folder of PNGs (an existing folder, or a name ending in `/`)",
     false, [](Options& o, std::string_view v) { return apply_output(&Options::record, o, v); }},
    {"--record-size", "SIZE", K::choice, "720p 1080p 4k",
     "the recording's size with square pixels at 4:3, enlarged as the window does: `WxH` or `720p` (960x720), "
     "`1080p` (1440x1080), `4k` (2880x2160); for a video site or a player that ignores the pixel aspect "
     "(default: 640x400 at 5:6, and a clip at the program's 320x200)",
     false, apply_record_size},
    {"--record-rate", "FPS", K::choice, "60 50 30",
     "the recording's frame rate, `60`, `50` or `30`: each frame is the one shown at its time, never a blend; the "
     "music and chapters keep their times; for a video site (default: the VGA's 70.086, exact; a clip 50)",
     false,
     [](Options& o, std::string_view v) -> std::string {
         const auto n = parse_number<int>(v, 30, 60);
         // The range given to parse_number only bounds the number; 45 gets through it and is
         // refused here.
         if (!n || (*n != 60 && *n != 50 && *n != 30)) return "60, 50 or 30";
         o.record_rate = *n;
         return {};
     }},
    {"--contact-sheet", "FILE", K::file, "",
     "a PNG grid of pictures of the run at each chapter's start and every `--contact-sheet-every` seconds, each with "
     "its time and chapter; for an archive page",
     false,
     [](Options& o, std::string_view v) -> std::string {
         const std::filesystem::path file(v);
         if (!ends_with_png(file)) return "a file name ending in .png";
         o.contact_sheet = file;
         return {};
     }},
    {"--contact-sheet-every", "T", K::number, "", "the contact sheet's step, seconds or `M:SS` (default 10)", false,
     [](Options& o, std::string_view v) -> std::string {
         const auto t = parse_time_us(v);
         // Unlike --from, a number without a colon means seconds here, so `10` is 10000000
         // microseconds. The lower bound also keeps out a step of zero.
         if (!t || *t < 100'000) return "a time of at least 0.1 s, as 10 or 1:30";
         o.contact_sheet_every_us = *t;
         return {};
     }},
    {"--wav", "FILE", K::file, "", "the music as played, in virtual time, from the first frame's moment", false,
     [](Options& o, std::string_view v) { return apply_output(&Options::wav, o, v); }},
    {"--trace", "FILE", K::file, "", "one JSON object a line for every frame shown", false,
     [](Options& o, std::string_view v) { return apply_output(&Options::trace, o, v); }},
    {"--inspect", "N:FILE.json", K::inspection, "",
     "write what makes frame N as JSON: palette, registers, port accesses with the beam's place, the frame's "
     "time, the music; `N:FOLDER/` writes `frame-N.json` there with the four planes and the beam diagram as PNGs; "
     "may repeat",
     false, apply_inspect},
    {"--port-log", "FILE", K::file, "", "every port access of the run, one JSON object a line", false,
     [](Options& o, std::string_view v) { return apply_output(&Options::port_log, o, v); }},
};

// The meaning as plain text: without the marks of literal text.
std::string plain(std::string_view meaning) {
    // The meanings carry backticks for the Markdown table, which prints them as they are; help_row
    // removes them here for the terminal before it measures any word.
    std::string out;
    for (char c : meaning)
        if (c != '`') out += c;
    return out;
}

}  // namespace

std::span<const OptionEntry> option_table() { return options; }

// Leaves out the rows marked xms_only unless the program takes extended memory. Parsing and help
// both start from this list, so for other programs --xms is missing from the help and is reported
// as an unknown option. The pointers lead into the constant table and stay valid for the whole
// run.
std::vector<const OptionEntry*> options_of(const ProgramInfo& info) {
    std::vector<const OptionEntry*> out;
    for (const OptionEntry& o : options)
        if (!o.xms_only || info.takes_xms) out.push_back(&o);
    return out;
}

std::string option_synopsis(const OptionEntry& option) {
    std::string s(option.name);
    if (!option.value.empty()) s.append(" ").append(option.value);
    return s;
}

// Handles the arguments from left to right, so a later option overrides an earlier one that sets
// the same single value, while keys, screenshots and inspections add up. The first error ends the
// parse.
ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments, const ProgramInfo& info) {
    ParsedCommandLine result;
    Options& o = result.options;
    // Returns a copy of the result with the error set. Its options hold whatever was applied
    // before the failure and its command tail may be empty, so a caller has to look at the error
    // before using the rest.
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    const std::vector<const OptionEntry*> known = options_of(info);

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // The marker itself is dropped and everything after it goes to the DOS program unread, so
        // `-- --help` passes `--help` on.
        if (arg == "--") {
            o.dos_arguments.insert(o.dos_arguments.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                   arguments.end());
            break;
        }
        // Anything without two leading dashes belongs to the DOS program, `-x` and `/s` included,
        // and options may still follow it.
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            o.dos_arguments.push_back(arg);
            continue;
        }
        std::string name = arg;
        std::optional<std::string> inline_value;
        // Only the first equals sign separates, so `--record=a=b.mp4` gives the value `a=b.mp4`.
        // The optional tells `--wav=`, an empty value that the option's function then judges, from
        // `--wav`, which takes the next argument.
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            inline_value = arg.substr(eq + 1);
        }

        const auto entry =
            std::find_if(known.begin(), known.end(), [&](const OptionEntry* e) { return e->name == name; });
        if (entry == known.end()) return fail("unknown option " + printable(name, 200));
        std::string value;
        if ((*entry)->value.empty()) {
            if (inline_value) return fail("option " + name + " takes no value");
        } else if (inline_value) {
            value = *inline_value;
        } else {
            if (i + 1 >= arguments.size()) return fail("option " + name + " needs a value");
            // The next argument is the value whatever it looks like, even when it begins with
            // dashes. Advancing i here keeps the loop from reading it again as an option or a DOS
            // argument.
            value = arguments[++i];
        }
        if (const std::string why = (*entry)->apply(o, value); !why.empty())
            return fail("bad value for " + name + ": " + quoted_input(value) + " (" + why + ")");
    }

    // Keys of one frame keep the order they were given in. A list in order
    // already (as --save-keys writes them) is spared the sort's copy.
    const auto by_frame = [](const ScriptedKey& a, const ScriptedKey& b) { return a.frame < b.frame; };
    // Done once after the loop, since several --keys options may each have appended a list. The
    // sort has to be stable: with `esc+@5,esc-@5` an exchange of the two would release the key
    // before it was pressed.
    if (!std::is_sorted(o.keys.begin(), o.keys.end(), by_frame))
        std::stable_sort(o.keys.begin(), o.keys.end(), by_frame);
    result.command_tail = dos_command_tail(o.dos_arguments);
    // The length includes the blank before each argument: three arguments of one character count
    // as 6. The tail is refused rather than cut short.
    if (result.command_tail.size() > max_command_tail)
        return fail("the DOS command line is " + std::to_string(result.command_tail.size()) +
                    " characters long; DOS takes at most " + std::to_string(max_command_tail));
    return result;
}

namespace {

// The last row follows the shell's convention for a program ended by a signal: SIGINT is 2 and
// gives 130, SIGTERM is 15 and gives 143.
constexpr DocumentedItem exit_status_table[] = {
    {"0", "the program ended as it is meant to, or `--frames` was reached"},
    {"1", "a host failure: no display, or an output that cannot be written"},
    {"2", "a bad option"},
    {"128 + N", "the program was ended by signal N"},
};

// One row of --help: `left` in the first column, `meaning` wrapped to the
// width in the second, continuation lines under its first.
std::string help_row(const std::string& left, std::string_view meaning_marked) {
    constexpr std::size_t indent = 26, width = 79;
    std::string line = "  " + left;
    // With the two leading blanks, a left part of up to 23 characters leaves at least one blank
    // before column 26. One of 24 or more stays alone on its line, and the meaning starts on the
    // next.
    if (line.size() < indent) line += std::string(indent - line.size(), ' ');
    else line += "\n" + std::string(indent, ' ');
    std::size_t column = indent;
    const std::string meaning = plain(meaning_marked);
    std::size_t pos = 0;
    bool first = true;
    while (pos < meaning.size()) {
        std::size_t end = meaning.find(' ', pos);
        if (end == std::string::npos) end = meaning.size();
        const std::string word = meaning.substr(pos, end - pos);
        // The 1 is the blank before the word. At column 74 a word of 4 characters ends at 79 and
        // fits, while one of 5 would reach 80 and wraps. Words are not split, so one longer than
        // 53 characters runs past the width. The test of first keeps such a word from leaving an
        // empty line before it.
        if (!first && column + 1 + word.size() > width) {
            line += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (!first) {
            line += ' ';
            ++column;
        }
        line += word;
        column += word.size();
        first = false;
        // Steps over the blank. After the last word end is the size of the text, so pos passes it
        // and the loop ends.
        pos = end + 1;
    }
    return line + "\n";
}

}  // namespace

std::span<const DocumentedItem> exit_statuses() { return exit_status_table; }

// The sound note is added only for programs with sound. An item whose own meaning is empty thus
// comes out empty for the silent ones, and help_text leaves its row out.
std::string item_meaning(const DocumentedItem& item, const ProgramInfo& info) {
    std::string meaning(item.meaning);
    if (info.has_sound) meaning += item.sound_note;
    return meaning;
}

// The options are filtered for the program, and the window's keys come from the caller. Each of
// the three sections goes through help_row, which gives them the same columns.
std::string help_text(const ProgramInfo& info, std::span<const DocumentedItem> window_keys) {
    std::string t = std::string("Usage: ") + info.name + " [OPTION]... [DOS ARGUMENT]...\n";
    t += std::string(info.summary) + "\n";
    t += "Arguments that are not options form the DOS command line the program sees.\n\n";
    for (const OptionEntry* o : options_of(info)) t += help_row(option_synopsis(*o), o->meaning);
    t += "\nKeys of the window:\n";
    for (const DocumentedItem& k : window_keys)
        if (const std::string meaning = item_meaning(k, info); !meaning.empty())
            t += help_row(std::string(k.name), meaning);
    t += "\nExit status:\n";
    for (const DocumentedItem& e : exit_statuses()) t += help_row(std::string(e.name), item_meaning(e, info));
    return t;
}

// Walks the whole table instead of options_of, because one document covers all the programs; the
// prefix marks the rows that apply to one of them. A meaning is inserted as it stands, so it must
// not contain a vertical bar, which would end the table cell early.
std::string markdown_option_table() {
    std::string t = "| option | meaning |\n| --- | --- |\n";
    for (const OptionEntry& o : options)
        t += "| `" + option_synopsis(o) + "` | " + (o.xms_only ? "`invite`: " : "") + std::string(o.meaning) + " |\n";
    return t;
}

}  // namespace host
