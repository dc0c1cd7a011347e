// Looping lossless clips without sound, encoded in process by ffmpeg's
// libraries (loaded at the first recording that asks, as the videos are):
//   .webp  animated WebP, lossless (libwebp's animation encoder, which
//          stores only what changed)
//   .apng  animated PNG (ffmpeg's encoder, which does the same)
// At the first frame's size (320x200 for graphics) at 50 frames a second,
// or a RecordingShape's size and rate; both loop for ever. GIFs are
// gif_writer.h's.
#pragma once

#include <filesystem>
#include <memory>

#include "host/outputs/record_format.h"
#include "host/outputs/frame_recorder.h"
#include "host/outputs/recording_shape.h"

namespace host {

// Clips longer than this are worth a word about their size.
inline constexpr int long_clip_seconds = 60;

// Throws OutputError naming the path when the file cannot be made or when
// this build or its libraries lack the encoder.
std::unique_ptr<FrameRecorder> open_clip_recorder(const std::filesystem::path& file, RecordFormat format,
                                                  const RecordingShape& shape);

}  // namespace host
