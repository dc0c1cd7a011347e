// The size and rate a recording is made at, from --record-size and
// --record-rate and the kind of recording. Without them a video is 640x400
// at the VGA's own rate with a 5:6 pixel aspect (shown at 4:3), and a clip
// is at its first frame's size (320x200 for graphics) at 50 frames a second.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/cli/options.h"
#include "host/outputs/record_format.h"

namespace host {

struct FrameRate {
    int numerator = 1, denominator = 1;
    bool operator==(const FrameRate&) const = default;
};

// The VGA's own frame rate, exactly (70.086 a second).
FrameRate vga_frame_rate();

struct RecordingShape {
    int width = 640, height = 400;  // 0: the first frame's size
    bool square = false;            // enlarged by the sharp scaler to square pixels
    FrameRate rate = vga_frame_rate();
    // The pixel aspect a player shows the frames at.
    int aspect_numerator() const { return square || width == 0 ? 1 : 5; }
    int aspect_denominator() const { return square || width == 0 ? 1 : 6; }
};

// A looping clip without sound (GIF, WebP, APNG), not a video.
bool is_clip(RecordFormat format);

RecordingShape recording_shape(const Options& options, RecordFormat format);

// Options of the recording that do not go together (a size without a
// recording, a GIF at a rate it cannot hold), as a bad option's message; or
// nothing.
std::optional<std::string> recording_options_conflict(const Options& options);

}  // namespace host
