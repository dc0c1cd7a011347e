#include "host/posix/data_folder.h"

#include <system_error>

#ifndef DEMOS_DATA_FROM_BIN
#define DEMOS_DATA_FROM_BIN "../share/vgademos"
#endif

namespace host {

std::optional<std::filesystem::path> data_folder_beside(const std::filesystem::path& executable) {
    const std::filesystem::path folder = (executable.parent_path() / DEMOS_DATA_FROM_BIN).lexically_normal();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return std::nullopt;
    return folder;
}

std::optional<std::filesystem::path> installed_data_folder() {
    // The kernel's name for the running executable: symlinks to the program
    // are resolved, so a link in another folder still finds the data.
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return data_folder_beside(self);
}

}  // namespace host
