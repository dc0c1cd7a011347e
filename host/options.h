// The command line shared by both programs. Options begin with "--"; every
// other argument belongs to the DOS command tail.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct ScriptedKey {
    std::uint8_t scan = 0;    // set 1 make code (without E0h)
    bool extended = false;    // sent with the E0h prefix
    bool press = true;        // make (true) or break (false)
    std::uint64_t frame = 0;  // delivered when this frame is shown
};

struct Screenshot {
    std::uint64_t frame = 0;
    std::filesystem::path file;
};

struct Options {
    bool help = false, version = false;
    bool fullscreen = false, square_pixels = false, integer_scaling = false;
    int scale = 0;  // 0: the host picks
    bool headless = false;
    std::optional<std::uint64_t> frames;
    std::vector<ScriptedKey> keys;  // in delivery order
    std::vector<Screenshot> screenshots;
    std::optional<std::filesystem::path> record, wav, trace;
    std::filesystem::path dos_directory = ".";
    std::uint32_t xms_kb = 16384;
    std::vector<std::string> dos_arguments;  // everything that is not a host option
};

}  // namespace host
