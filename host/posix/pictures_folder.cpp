#include "host/posix/pictures_folder.h"

#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>

namespace host {

namespace {

// The folder a line XDG_PICTURES_DIR="$HOME/Pictures" names: "$HOME/..." or
// an absolute path, in double quotes, as the user directories' file has them.
std::optional<std::filesystem::path> pictures_entry(std::string_view line, const std::string& home) {
    constexpr std::string_view key = "XDG_PICTURES_DIR=";
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.substr(0, key.size()) != key) return std::nullopt;
    line.remove_prefix(key.size());
    if (line.size() < 2 || line.front() != '"') return std::nullopt;
    const auto close = line.find('"', 1);
    if (close == std::string_view::npos) return std::nullopt;
    std::string value(line.substr(1, close - 1));
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) value = home + value.substr(5);
    if (value.empty() || value.front() != '/') return std::nullopt;
    return std::filesystem::path(value).lexically_normal();
}

}  // namespace

std::optional<std::filesystem::path> pictures_folder(const std::string& home, const std::string& config_home) {
    if (home.empty()) return std::nullopt;
    const std::filesystem::path config =
        config_home.empty() ? std::filesystem::path(home) / ".config" : std::filesystem::path(config_home);
    std::ifstream dirs(config / "user-dirs.dirs");
    std::optional<std::filesystem::path> found;
    for (std::string line; std::getline(dirs, line);)
        if (auto entry = pictures_entry(line, home)) found = std::move(entry);  // the last one counts, as in a shell
    if (found) return found;
    // The XDG default, made by the first screenshot when missing, as desktop
    // screenshot tools do.
    return std::filesystem::path(home) / "Pictures";
}

std::optional<std::filesystem::path> users_pictures_folder() {
    const char* home = std::getenv("HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    return pictures_folder(home ? home : "", config ? config : "");
}

}  // namespace host
