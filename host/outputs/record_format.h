// What --record makes of a name: a folder of PNGs for an existing folder or
// a name ending in '/'; else the kind the extension names; nothing for any
// other name (where a stream still takes Y4M: host/outputs/frame_recorder.h).
#pragma once

#include <filesystem>
#include <optional>

namespace host {

enum class RecordFormat { y4m, ffmpeg_mp4, ffmpeg_mkv, ffmpeg_webm, png_folder, gif, webp, apng };
std::optional<RecordFormat> record_format(const std::filesystem::path& file);

}  // namespace host
