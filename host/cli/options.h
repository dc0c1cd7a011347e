// The command line shared by both programs. Options begin with "--"; every
// other argument belongs to the DOS command tail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/cli/key_list.h"

namespace host {

// What the host knows of the program it runs.
struct ProgramInfo {
    const char* name = "";     // "advert", "invite"
    const char* summary = "";  // one line for --help
    bool takes_xms = false;    // --xms is an option of this program
    bool has_sound = false;    // plays sound (its key list speaks of it)
};

// --from: where a clip starts, at a frame number or at the first frame shown
// at or after a virtual time.
struct ClipStart {
    std::optional<std::uint64_t> frame;
    std::uint64_t time_us = 0;
    bool reached(std::uint64_t frame_number, std::uint64_t frame_time_us) const {
        return frame ? frame_number >= *frame : frame_time_us >= time_us;
    }
};

// A time as [[H:]M:]S[.fraction] in microseconds ("1:23.5"), or nothing
// when it is not one.
std::optional<std::uint64_t> parse_time_us(std::string_view text);

struct Screenshot {
    std::uint64_t frame = 0;
    std::filesystem::path file;
};

// --record-size: the recording's width and height, square pixels at 4:3.
struct RecordSize {
    int width = 0, height = 0;
    bool operator==(const RecordSize&) const = default;
};

// --inspect N:FILE.json, or N:FOLDER/ for the JSON with the pictures beside it.
struct InspectRequest {
    std::uint64_t frame = 0;
    std::filesystem::path file;  // the JSON file, or the folder
    bool folder = false;
};

// Where the DOS console is: the terminal (or a pipe or file on standard
// input), or the window. Automatic picks the window for a desktop start.
enum class ConsoleChoice { automatic, window, terminal };

// Whether the text screen left on standard output is in colour: automatic
// colours it only on a terminal.
enum class ColourChoice { automatic, always, never };

struct Options {
    bool help = false, version = false;
    bool fullscreen = false, square_pixels = false, integer_scaling = false;
    int scale = 0;  // 0: the host picks
    bool headless = false;
    ConsoleChoice console = ConsoleChoice::automatic;
    ColourChoice colour = ColourChoice::automatic;
    bool vsync = false;                   // present at each display refresh the frame due then
    bool stats = false;                   // print the pacing and sound figures at exit
    bool keep_open = false;               // the window stays on the last frame at the end, to seek back
    bool pause_on_blur = false;           // the window pauses while it has not the keyboard's focus
    int volume = 100;                     // the volume heard at the start, %
    std::string look = "sharp";           // how the window enlarges the picture: sharp, crt, pixels
    std::optional<std::uint64_t> frames;  // with --from, the clip's frames
    std::optional<ClipStart> from;
    std::vector<ScriptedKey> keys;  // in delivery order
    std::vector<Screenshot> screenshots;
    std::optional<std::filesystem::path> record, wav, trace;
    std::optional<RecordSize> record_size;  // without it, as the format has it
    std::optional<int> record_rate;         // frames a second; without it, the VGA's own
    std::optional<std::filesystem::path> contact_sheet;
    std::uint64_t contact_sheet_every_us = 10'000'000;
    std::vector<InspectRequest> inspections;
    std::optional<std::filesystem::path> port_log;
    // Where the keys of the run go at its end, as a --keys list.
    std::optional<std::filesystem::path> save_keys;
    // Without --dir the host picks the folder of the installed data.
    std::optional<std::filesystem::path> dos_directory;
    std::uint32_t xms_kb = 16384;
    std::vector<std::string> dos_arguments;  // everything that is not a host option
};

struct ParsedCommandLine {
    Options options;
    std::string command_tail;  // as DOS builds it from options.dos_arguments
    std::string error;         // empty when the command line is good
};

// The longest command tail DOS takes (the PSP holds 127 bytes with the CR).
inline constexpr std::size_t max_command_tail = 126;

// Parses everything after the program name. "--" ends the host options:
// what follows goes to the DOS command tail as it is.
ParsedCommandLine parse_command_line(const std::vector<std::string>& arguments, const ProgramInfo& info);

// The DOS command tail: one leading space, then the arguments joined by
// single spaces; empty without arguments.
std::string dos_command_tail(const std::vector<std::string>& arguments);

// What an option's value is, for the completion.
enum class ValueKind { none, number, folder, file, choice, keys, screenshot, inspection };

// One row of the table of options that makes the parser, --help, the manual
// pages, the bash completion and the README's table. In `meaning`, `code`
// marks literal text.
struct OptionEntry {
    std::string_view name;   // "--scale"
    std::string_view value;  // "N"; empty for an option without a value
    ValueKind kind = ValueKind::none;
    std::string_view choices;  // for ValueKind::choice, separated by spaces
    std::string_view meaning;
    bool xms_only = false;  // an option only of programs that take --xms
    // Stores the value; returns why it is bad, or an empty string.
    std::string (*apply)(Options&, std::string_view value) = nullptr;
};

// Every option, in the order --help lists them.
std::span<const OptionEntry> option_table();
// The options `info`'s program takes.
std::vector<const OptionEntry*> options_of(const ProgramInfo& info);

// "--scale N", "--help".
std::string option_synopsis(const OptionEntry& option);

// One row of the tables of the window's keys and of the exit statuses, which
// --help and the manual pages both list.
struct DocumentedItem {
    std::string_view name;     // "F12", "128 + N"
    std::string_view meaning;  // `code` marks literal text
    // Said after the meaning only for a program that plays sound; a row with
    // no meaning of its own is for such a program alone.
    std::string_view sound_note = {};
};

// An item's meaning for this program (its sound note only where there is sound).
std::string item_meaning(const DocumentedItem& item, const ProgramInfo& info);
// The exit statuses of both programs.
std::span<const DocumentedItem> exit_statuses();

// --help: the options, the keys of the window (host/core/viewer_keys.h keeps
// them), the exit statuses.
std::string help_text(const ProgramInfo& info, std::span<const DocumentedItem> window_keys);

// The README's table of options: a header row, then one row an option.
std::string markdown_option_table();

}  // namespace host
