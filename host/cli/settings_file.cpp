/*
 * Turns the user's settings into option arguments. read_settings takes the path from
 * settings_file_path, reads the file up to a size limit and passes the text to parse_settings,
 * which tries each setting on parse_command_line before keeping it. A bad line or an unreadable
 * file becomes a warning, and a missing file gives empty settings.
 */
#include "host/cli/settings_file.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

namespace host {

namespace {

// The warning for an unknown name repeats this list, and is_switch names the settings that take a
// value: a new setting may need both changed.
constexpr std::array<std::string_view, 8> kept = {"scale",     "fullscreen",    "square-pixels", "integer-scaling",
                                                  "keep-open", "pause-on-blur", "volume",        "look"};

std::string trimmed(std::string_view s) {
    // getline leaves the \r of a CRLF line end, so it is trimmed too.
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return std::string(s.substr(first, last - first + 1));
}

}  // namespace

std::optional<std::filesystem::path> settings_file_path() {
    // A relative or empty XDG_CONFIG_HOME is passed over for HOME.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return std::filesystem::path(config) / "vgademos" / "settings";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".config" / "vgademos" / "settings";
    return std::nullopt;
}

Settings parse_settings(const std::string& text, const std::filesystem::path& file, const ProgramInfo& info) {
    Settings settings;
    std::istringstream lines(text);
    std::string raw;
    for (int number = 1; std::getline(lines, raw); ++number) {
        const std::string line = trimmed(raw.substr(0, raw.find('#')));
        if (line.empty()) continue;
        const auto warn = [&](const std::string& why) {
            settings.warnings.push_back("settings file " + file.string() + " line " + std::to_string(number) + ": '" +
                                        line + "': " + why + "; ignored");
        };
        // "volume = 60" splits at the first space; the rest trims to "= 60", and without the = it
        // is "60".
        const auto split = line.find_first_of(" \t=");
        const std::string name = line.substr(0, split);
        std::string value = split == std::string::npos ? "" : trimmed(line.substr(split));
        if (!value.empty() && value.front() == '=') value = trimmed(value.substr(1));
        bool is_kept = false;
        for (const std::string_view k : kept) is_kept = is_kept || k == name;
        if (!is_kept) {
            warn(
                "no setting of that name (scale, fullscreen, square-pixels, integer-scaling, keep-open, "
                "pause-on-blur, volume, look)");
            continue;
        }
        std::vector<std::string> arguments = {"--" + name};
        const bool is_switch = name != "scale" && name != "volume" && name != "look";
        if (is_switch) {
            // Off has no argument of its own: the line is accepted and adds nothing.
            if (value == "no" || value == "off" || value == "false") continue;
            if (!value.empty() && value != "yes" && value != "on" && value != "true") {
                warn("a switch: yes or no");
                continue;
            }
        } else {
            arguments.push_back(value);
        }
        // Parsed alone, so that a bad value costs only its own line.
        if (const ParsedCommandLine parsed = parse_command_line(arguments, info); !parsed.error.empty()) {
            warn(parsed.error);
            continue;
        }
        settings.arguments.insert(settings.arguments.end(), arguments.begin(), arguments.end());
    }
    return settings;
}

Settings read_settings(const ProgramInfo& info) {
    const auto file = settings_file_path();
    if (!file) return {};
    std::error_code error;
    // With the error_code, a failed check does not throw and counts as no file.
    if (!std::filesystem::exists(*file, error)) return {};
    std::ifstream in(*file, std::ios::binary);
    if (!in) return {{}, {"cannot read the settings file " + file->string() + "; ignored"}};
    // A settings file is a few lines; one that is not is no settings file.
    constexpr std::size_t longest = 65536;
    // One byte over the limit: 65536 bytes pass, while a longer file fills all 65537 and is
    // refused.
    std::string text(longest + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets eof and fail, not bad; gcount then gives its real
    // length.
    if (in.bad()) return {{}, {"cannot read the settings file " + file->string() + "; ignored"}};
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > longest) return {{}, {"the settings file " + file->string() + " is too long; ignored"}};
    return parse_settings(text, *file, info);
}

}  // namespace host
