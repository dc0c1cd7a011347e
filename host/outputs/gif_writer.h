// Animated GIFs of the frames shown, written through giflib (loaded at the
// first GIF): each image holds only the rectangle that changed since the
// frame before (by colour, whatever the palette did), with a palette of its
// own colours exactly (nothing dithered, nothing lost) and codes as short
// as that palette allows; a frame like the one before lengthens its delay
// instead of adding an image. At the first frame's size (320x200 for
// graphics) or a RecordingShape's, at 50 frames a second; loops for ever.
#pragma once

#include <filesystem>
#include <memory>

#include "host/outputs/frame_recorder.h"
#include "host/outputs/recording_shape.h"

namespace host {

// Throws OutputError naming the path when the file cannot be made or giflib
// cannot be loaded.
std::unique_ptr<FrameRecorder> open_gif_recorder(const std::filesystem::path& file, const RecordingShape& shape);

}  // namespace host
