// The user's pictures folder, where the screenshots of a desktop start go:
// XDG_PICTURES_DIR of the XDG user directories, as xdg-user-dir reads it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace host {

// XDG_PICTURES_DIR from `config_home`/user-dirs.dirs (config_home empty:
// `home`/.config), its "$HOME" put in. Without that entry: `home`/Pictures,
// whether it is there yet or not (a screenshot makes it). Nothing without a home.
std::optional<std::filesystem::path> pictures_folder(const std::string& home, const std::string& config_home);

// The same for this user, from HOME and XDG_CONFIG_HOME.
std::optional<std::filesystem::path> users_pictures_folder();

}  // namespace host
