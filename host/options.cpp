/*
 * Turns the command line into Options, a DOS command tail or an error message, and writes the help
 * text. parse_command_line goes through the arguments once: flags are set, options with a value
 * are checked and stored, and the rest is kept for the DOS program. Helpers parse numbers, key
 * scripts and file names, and report bad input by an empty or false result, which the parser turns
 * into a message naming the option. The keys are sorted by frame at the end, the order Display
 * needs to play them.
 */
#include "host/options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace host {

namespace {

// A key as the keyboard sends it: `scan` is the make code, and `extended` keys have the byte E0h
// sent before it. Release codes are not stored, since they are the make code with bit 7 set.
struct NamedKey {
    std::string_view name;
    std::uint8_t scan;
    bool extended;
};

// Set 1 make codes of the keys a script can press.
constexpr NamedKey named_keys[] = {
    {"esc", 0x01, false},   {"enter", 0x1C, false}, {"space", 0x39, false},
    {"a", 0x1E, false},     {"b", 0x30, false},     {"c", 0x2E, false},     {"d", 0x20, false},
    {"e", 0x12, false},     {"f", 0x21, false},     {"g", 0x22, false},     {"h", 0x23, false},
    {"i", 0x17, false},     {"j", 0x24, false},     {"k", 0x25, false},     {"l", 0x26, false},
    {"m", 0x32, false},     {"n", 0x31, false},     {"o", 0x18, false},     {"p", 0x19, false},
    {"q", 0x10, false},     {"r", 0x13, false},     {"s", 0x1F, false},     {"t", 0x14, false},
    {"u", 0x16, false},     {"v", 0x2F, false},     {"w", 0x11, false},     {"x", 0x2D, false},
    {"y", 0x15, false},     {"z", 0x2C, false},
    {"1", 0x02, false},     {"2", 0x03, false},     {"3", 0x04, false},     {"4", 0x05, false},
    {"5", 0x06, false},     {"6", 0x07, false},     {"7", 0x08, false},     {"8", 0x09, false},
    {"9", 0x0A, false},     {"0", 0x0B, false},
    {"f1", 0x3B, false},    {"f2", 0x3C, false},    {"f3", 0x3D, false},    {"f4", 0x3E, false},
    {"f5", 0x3F, false},    {"f6", 0x40, false},    {"f7", 0x41, false},    {"f8", 0x42, false},
    {"f9", 0x43, false},    {"f10", 0x44, false},   {"f11", 0x57, false},   {"f12", 0x58, false},
    {"up", 0x48, true},     {"down", 0x50, true},   {"left", 0x4B, true},   {"right", 0x4D, true},
};

// A scripted key's press is released this many frames later.
constexpr std::uint64_t release_after_frames = 3;

// Accepts only text that is a number from end to end and within min..max. "12x" fails because
// parsing stops before the end, " 12" and "+12" because from_chars takes neither a space nor a
// plus sign. A number too large for T is refused rather than wrapped.
template <typename T>
std::optional<T> parse_number(std::string_view text, T min, T max) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end || value < min || value > max) return std::nullopt;
    return value;
}

// Changes ASCII letters only, whatever the locale; the bytes of other characters pass through
// untouched.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Parses one item of --keys into `keys`; false when it is malformed.
bool parse_key_item(std::string_view item, std::vector<ScriptedKey>& keys) {
    // The item splits at its first @: "Esc+@300" has the name "Esc+" and the frame 300.
    const auto at = item.find('@');
    if (at == std::string_view::npos) return false;
    std::string_view name = item.substr(0, at);
    // The upper limit leaves room for the release of a tap, so that adding release_after_frames
    // cannot overflow.
    const auto frame = parse_number<std::uint64_t>(item.substr(at + 1), 0, std::numeric_limits<std::uint64_t>::max() - release_after_frames);
    if (!frame) return false;
    // The last character of the name tells the kind: + presses and holds, - releases, and neither
    // is a tap.
    enum { tap, press, release } kind = tap;
    if (!name.empty() && name.back() == '+') kind = press;
    if (!name.empty() && name.back() == '-') kind = release;
    if (kind != tap) name.remove_suffix(1);
    // The table is in lower case, so "ESC" and "esc" are the same key. A lone "+" leaves an empty
    // name, which matches nothing and makes the item malformed.
    auto key = scripted_key_named(lower(name));
    if (!key) return false;
    key->frame = *frame;
    key->press = kind != release;
    keys.push_back(*key);
    // A tap becomes two entries: "a@10" is a press at frame 10 and a release at 13. In "a@10,b@11"
    // the release of a is thus listed before the press of b, which the sort at the end of parsing
    // puts right.
    if (kind == tap) {
        key->press = false;
        key->frame = *frame + release_after_frames;
        keys.push_back(*key);
    }
    return true;
}

bool ends_with_png(const std::filesystem::path& p) {
    // The case does not matter, so "shot.PNG" passes. A bare ".png" does not, as std::filesystem
    // takes it for a name without an extension.
    return lower(p.extension().string()) == ".png" && !p.stem().empty();
}

}  // namespace

// The match is exact, so callers pass lower case. The key comes back as a press at frame 0, and
// parse_key_item then fills in the real frame and direction.
std::optional<ScriptedKey> scripted_key_named(std::string_view name) {
    for (const NamedKey& k : named_keys)
        if (k.name == name) return ScriptedKey{k.scan, k.extended, true, 0};
    return std::nullopt;
}

RecordFormat record_format(const std::filesystem::path& file) {
    const std::string text = file.string();
    // A trailing slash settles it whatever the name: "take.mp4/" is a folder.
    if (!text.empty() && text.back() == '/') return RecordFormat::png_folder;
    const std::string ext = lower(file.extension().string());
    if (ext == ".y4m") return RecordFormat::y4m;
    if (ext == ".mp4") return RecordFormat::ffmpeg_mp4;
    if (ext == ".mkv") return RecordFormat::ffmpeg_mkv;
    if (ext == ".webm") return RecordFormat::ffmpeg_webm;
    // An extension not listed here also means a folder, so "take.avi" becomes a folder of that
    // name.
    return RecordFormat::png_folder;
}

// A space goes before every argument, the first included: "a" and "b" give " a b", 4 characters,
// and no arguments give an empty tail. Nothing is quoted, so an argument with a space in it reads
// as two.
std::string dos_command_tail(const std::vector<std::string>& arguments) {
    std::string tail;
    for (const std::string& a : arguments) tail += " " + a;
    return tail;
}

// Stops at the first bad argument and returns with `error` set; the options then hold just what
// came before it. When an option with a single value is repeated the last one wins, while keys and
// screenshots add up.
ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments, const ProgramInfo& info) {
    ParsedCommandLine result;
    Options& o = result.options;
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (arg == "--") {
            // Everything after a bare "--" goes to the DOS program, even words that look like
            // options.
            o.dos_arguments.insert(o.dos_arguments.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
            break;
        }
        // Only words that start with two dashes are options here, so "-x", "/s" and an empty
        // argument reach the DOS program in their order.
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            o.dos_arguments.push_back(arg);
            continue;
        }
        std::string name = arg;
        std::optional<std::string> inline_value;
        // Only the first = splits the word: "--wav=a=b.wav" names the file "a=b.wav". "--wav="
        // gives an empty value, which is not the same as none and does not take the next argument.
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            inline_value = arg.substr(eq + 1);
        }

        // Stays null for a word that is not a flag, which is then looked up among the options with
        // a value.
        bool* flag = nullptr;
        if (name == "--help") flag = &o.help;
        else if (name == "--version") flag = &o.version;
        else if (name == "--fullscreen") flag = &o.fullscreen;
        else if (name == "--square-pixels") flag = &o.square_pixels;
        else if (name == "--integer-scaling") flag = &o.integer_scaling;
        else if (name == "--headless") flag = &o.headless;
        else if (name == "--vsync") flag = &o.vsync;
        else if (name == "--stats") flag = &o.stats;
        if (flag) {
            if (inline_value) return fail("option " + name + " takes no value");
            *flag = true;
            continue;
        }

        static constexpr std::array<std::string_view, 10> valued{"--scale",      "--dir",    "--console", "--xms",  "--frames",
                                                                 "--keys", "--screenshot", "--record",  "--wav",  "--trace"};
        // For a program that does not take it, --xms is as unknown as any misspelt option, in line
        // with the help text, which leaves it out.
        const bool known = std::find(valued.begin(), valued.end(), name) != valued.end() &&
                           (name != "--xms" || info.takes_xms);
        if (!known) return fail("unknown option " + name);
        std::string value;
        if (inline_value) {
            value = *inline_value;
        } else {
            if (i + 1 >= arguments.size()) return fail("option " + name + " needs a value");
            // The next argument is the value whatever it looks like, so "--wav --trace" records to
            // a file named "--trace". Moving i keeps the loop from reading it again as an option.
            value = arguments[++i];
        }
        auto bad = [&](std::string_view why) { return fail("bad value for " + name + ": '" + value + "' (" + std::string(why) + ")"); };

        if (name == "--scale") {
            const auto n = parse_number<int>(value, 1, 16);
            if (!n) return bad("a whole number from 1 to 16");
            o.scale = *n;
        } else if (name == "--dir") {
            std::error_code ec;
            // With the error code passed in, a path that cannot be examined counts as not a folder
            // instead of throwing.
            if (value.empty() || !std::filesystem::is_directory(value, ec)) return bad("not a folder");
            o.dos_directory = value;
        } else if (name == "--console") {
            if (value == "window") o.console = ConsoleChoice::window;
            else if (value == "terminal") o.console = ConsoleChoice::terminal;
            else return bad("window or terminal");
        } else if (name == "--xms") {
            const auto n = parse_number<std::uint32_t>(value, 0, 1048576);
            if (!n) return bad("kilobytes from 0 to 1048576");
            o.xms_kb = *n;
        } else if (name == "--frames") {
            const auto n = parse_number<std::uint64_t>(value, 1, std::numeric_limits<std::uint64_t>::max());
            if (!n) return bad("a number of frames, at least 1");
            o.frames = *n;
        } else if (name == "--keys") {
            std::vector<ScriptedKey> keys;
            std::string_view rest = value;
            // Runs once more after the last comma, so a trailing comma leaves an empty item and
            // the list is refused.
            for (;;) {
                const auto comma = rest.find(',');
                const std::string_view item = rest.substr(0, comma);
                if (!parse_key_item(item, keys)) return bad("'" + std::string(item) + "' is not KEY@FRAME, KEY+@FRAME or KEY-@FRAME");
                if (comma == std::string_view::npos) break;
                rest.remove_prefix(comma + 1);
            }
            o.keys.insert(o.keys.end(), keys.begin(), keys.end());
        } else if (name == "--screenshot") {
            // Split at the first colon, so the file name may contain others: "10:a:b.png" saves
            // frame 10 as "a:b.png".
            const auto colon = value.find(':');
            if (colon == std::string::npos) return bad("FRAME:FILE.png");
            const auto frame = parse_number<std::uint64_t>(std::string_view(value).substr(0, colon), 0, std::numeric_limits<std::uint64_t>::max());
            const std::filesystem::path file = value.substr(colon + 1);
            if (!frame) return bad("FRAME:FILE.png, FRAME a frame number");
            if (!ends_with_png(file)) return bad("FRAME:FILE.png, FILE ending in .png");
            o.screenshots.push_back({*frame, file});
        } else if (value.empty()) {
            // Shared by the file options below; the options above have already judged an empty
            // value by their own rules.
            return bad("a file name");
        } else if (name == "--record") {
            o.record = value;
        } else if (name == "--wav") {
            o.wav = value;
        } else if (name == "--trace") {
            o.trace = value;
        }
    }

    // Keys of one frame keep the order they were given in.
    std::stable_sort(o.keys.begin(), o.keys.end(), [](const ScriptedKey& a, const ScriptedKey& b) { return a.frame < b.frame; });
    result.command_tail = dos_command_tail(o.dos_arguments);
    // The limit applies to the joined tail with its spaces, so it can be checked only once all the
    // arguments are in.
    if (result.command_tail.size() > max_command_tail)
        return fail("the DOS command line is " + std::to_string(result.command_tail.size()) + " characters long; DOS takes at most " +
                    std::to_string(max_command_tail));
    return result;
}

// The text is written by hand and has to follow the parser: a new option, a changed range or
// another release delay must be entered here as well.
std::string help_text(const ProgramInfo& info) {
    std::string t = std::string("Usage: ") + info.name + " [OPTION]... [DOS ARGUMENT]...\n";
    t += std::string(info.summary) + "\n";
    t += "Arguments that are not options form the DOS command line the program sees.\n\n";
    t += "  --help                  show this help and exit\n";
    t += "  --version               show the version and exit\n";
    t += "  --fullscreen            start in desktop fullscreen (Alt+Enter toggles)\n";
    t += "  --scale N               initial window size, N times the picture (1-16)\n";
    t += "  --square-pixels         show pixels square instead of at 4:3\n";
    t += "  --integer-scaling       scale by whole numbers only, with borders\n";
    t += "  --dir DIR               the DOS current directory (default: this one)\n";
    t += "  --console WHERE         the DOS console: window or terminal (default: the\n";
    t += "                          terminal, or the window when started from a desktop)\n";
    t += "  --vsync                 present at each display refresh the frame due then\n";
    t += "  --stats                 print the pacing figures at exit\n";
    if (info.takes_xms) t += "  --xms KB                size of extended memory in KB (default 16384)\n";
    t += "  --headless              no window, no sound device; run as fast as possible\n";
    t += "  --frames N              end after N frames have been shown\n";
    t += "  --keys LIST             scripted keys: esc@300 (press at frame 300, release\n";
    t += "                          3 frames later), esc+@300 (press), esc-@310 (release);\n";
    t += "                          esc enter space a-z 0-9 f1-f12 up down left right\n";
    t += "  --screenshot N:FILE.png save frame N as a PNG (may repeat)\n";
    t += "  --record FILE           record every frame: FILE.y4m, FILE.mp4 or FILE.mkv\n";
    t += "                          (with ffmpeg), or a folder of PNGs\n";
    t += "  --wav FILE              record the sound as a WAV file\n";
    t += "  --trace FILE            write one JSON line for every frame shown\n";
    t += "\nIn the window: Alt+Enter fullscreen, F12 screenshot, closing it presses ESC.\n";
    return t;
}

}  // namespace host
