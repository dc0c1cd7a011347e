// The user's settings: a file nobody but the user writes
// ($XDG_CONFIG_HOME/vgademos/settings, or ~/.config/vgademos/settings), read
// at every start, one setting a line by the option's own name:
//   # a comment
//   scale 3
//   fullscreen            (a switch: on; "fullscreen no" leaves it off)
//   volume = 60
// Only the window's and the viewer's settings may be kept there: scale,
// fullscreen, square-pixels, integer-scaling, keep-open, pause-on-blur,
// volume, look. They come before the command line, which overrides them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/options.h"

namespace host {

// Where the settings file is: none when neither XDG_CONFIG_HOME nor HOME is set.
std::optional<std::filesystem::path> settings_file_path();

struct Settings {
    std::vector<std::string> arguments;  // as options, to go before the command line's
    std::vector<std::string> warnings;   // a line each: the file, the line's number, what is wrong; ignored
};

// The settings of `text`, read from `file` (named in the warnings).
Settings parse_settings(const std::string& text, const std::filesystem::path& file, const ProgramInfo& info);

// The settings file's, when there is one; a file that cannot be read is a warning.
Settings read_settings(const ProgramInfo& info);

}  // namespace host
