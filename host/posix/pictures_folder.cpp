#include "host/posix/pictures_folder.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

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
    // Only a whole $HOME is replaced: with home /home/u, "$HOME/Pics" becomes /home/u/Pics, while
    // "$HOMES/Pics" stays as it is and the next test turns it down as not absolute.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) value = home + value.substr(5);
    if (value.empty() || value.front() != '/') return std::nullopt;
    return std::filesystem::path(value).lexically_normal();
}

// The lines of a settings file; none where it is not a regular file (a FIFO
// would wait for a writer for ever, a device never end).
std::vector<std::string> settings_lines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return lines;
    struct stat st {};
    std::FILE* in = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, "r") : nullptr;
    if (!in) {
        ::close(fd);
        return lines;
    }
    std::string line;
    constexpr std::size_t longest_settings = std::size_t{1} << 20;
    std::size_t read = 0;
    for (int c; (c = std::fgetc(in)) != EOF && ++read <= longest_settings;) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        lines.push_back(std::move(line));
        line.clear();
    }
    if (!line.empty()) lines.push_back(std::move(line));
    std::fclose(in);
    return lines;
}

}  // namespace

std::optional<std::filesystem::path> pictures_folder(const std::string& home, const std::string& config_home) {
    if (home.empty()) return std::nullopt;
    const std::filesystem::path config =
        config_home.empty() ? std::filesystem::path(home) / ".config" : std::filesystem::path(config_home);
    std::optional<std::filesystem::path> found;
    for (const std::string& line : settings_lines(config / "user-dirs.dirs"))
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
