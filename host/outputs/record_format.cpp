/*
 * Picks a recording's kind from its name and from what already exists there, looking for a folder
 * before the extension, so that an existing folder called run.gif takes PNGs.
 */
#include "host/outputs/record_format.h"

#include <string>

#include "host/cli/text_fields.h"

namespace host {

std::optional<RecordFormat> record_format(const std::filesystem::path& file) {
    const std::string text = file.string();
    std::error_code ec;
    if (!text.empty() && text.back() == '/') return RecordFormat::png_folder;
    // With an error code given, a path that does not exist yet does not throw: it is simply no
    // directory, and its extension decides.
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    if (std::filesystem::is_directory(status)) return RecordFormat::png_folder;
    const std::string ext = lower(file.extension().string());
    if (ext == ".y4m") return RecordFormat::y4m;
    if (ext == ".mp4") return RecordFormat::ffmpeg_mp4;
    if (ext == ".mkv") return RecordFormat::ffmpeg_mkv;
    if (ext == ".webm") return RecordFormat::ffmpeg_webm;
    if (ext == ".gif") return RecordFormat::gif;
    if (ext == ".webp") return RecordFormat::webp;
    if (ext == ".apng") return RecordFormat::apng;
    return std::nullopt;
}

}  // namespace host
