// Videos with their music, encoded in process by ffmpeg's libraries:
//   .mp4   H.264 (4:2:0) and AAC: plays everywhere
//   .mkv   FFV1 (RGB, lossless) and FLAC: the frames and samples exactly
//   .webm  VP9 (4:2:0) and Opus (resampled to 48 kHz)
// 640x400 at the VGA's frame rate (pc/vga_crtc.h), shown at 4:3, or the size
// and rate of a RecordingShape with square pixels. The
// music's blocks are placed by their virtual time: a block that starts when
// frame k is being scanned out plays while frame k is shown, so picture and
// sound start together and keep together for as long as the run lasts.
#pragma once

#include <filesystem>
#include <memory>

#include "host/outputs/frame_recorder.h"

namespace host {

// Throws OutputError naming the path when the file cannot be made or when
// this build or its libraries lack the encoder the format needs.
std::unique_ptr<FrameRecorder> open_video_recorder(const std::filesystem::path& file, RecordFormat format,
                                                   const RecordingShape& shape = {});

}  // namespace host
