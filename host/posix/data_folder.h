// Where a program finds the data installed beside it, so that an installed
// copy (or one moved with its tree) works from any folder.
#pragma once

#include <filesystem>
#include <optional>

namespace host {

// The folder of the installed data relative to the folder of `executable`
// (../share/vgademos/ for the usual layout), when it exists.
std::optional<std::filesystem::path> data_folder_beside(const std::filesystem::path& executable);

// The same for the running program.
std::optional<std::filesystem::path> installed_data_folder();

}  // namespace host
