// PNG files of shown frames (screenshots, folders of frames).
#pragma once

#include <filesystem>

#include "pc/vga.h"

namespace host {

// Writes `picture` as an 8-bit RGB PNG; throws OutputError naming the path.
void write_png(const std::filesystem::path& file, const pc::Picture& picture);

}  // namespace host
