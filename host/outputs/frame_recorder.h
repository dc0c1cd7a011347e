// Recordings of every frame shown: a Y4M file, a video with the music
// (MP4, MKV or WebM, video_recorder.h), or a folder of PNGs
// (frame_000000.png, ...).
//
// All frames of a recording have one size, 640x400: graphics frames are
// recorded with their pixels doubled and text frames as they are, so that
// a run that ends in text mode (the advert's banner) keeps one stream.
// Y4M is 4:4:4, BT.601 limited range ("studio swing", what players assume
// of Y4M without a colour range tag), the VGA's frame rate as its exact
// fraction, pixel aspect 5:6 so that players show the picture at 4:3.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/outputs/frame_output.h"
#include "host/outputs/record_format.h"
#include "host/outputs/record_scaler.h"
#include "host/outputs/recording_shape.h"
#include "host/outputs/ycbcr.h"
#include "pc/sinks.h"
#include "pc/vga.h"

namespace host {

inline constexpr int record_width = 640;
inline constexpr int record_height = 400;
inline constexpr int record_rate_num = static_cast<int>(pc::VgaCrtc::frame_rate_numerator);
inline constexpr int record_rate_den = static_cast<int>(pc::VgaCrtc::frame_rate_denominator);

// A picture scaled to the recording size by whole pixels (nearest neighbour).
void scale_to_record_size(const pc::Picture& in, pc::Picture& out);

std::string y4m_header(int width, int height);
// The header of a recording of `shape`: its size, rate and pixel aspect.
std::string y4m_header(const RecordingShape& shape);

// Frames at the recording size as Y4M ("FRAME\n", then the Y, Cb and Cr
// planes), in a buffer kept from frame to frame:
// a picture of the version before (the VGA's picture version: the same
// picture) is not converted again.
class Y4mEncoder {
public:
    Y4mEncoder() = default;
    // Frames at `shape`'s size (the sharp scaler's pixels when square).
    explicit Y4mEncoder(const RecordingShape& shape);
    const std::vector<std::uint8_t>& frame(const pc::Picture& picture, std::uint64_t picture_version);
    // The same bytes for a frame as shown; a 256-colour frame is converted
    // from its DAC entries, without its RGB picture.
    const std::vector<std::uint8_t>& frame(const ShownFrame& shown);

private:
    std::optional<std::uint64_t> version_;
    pc::Picture scaled_;
    std::vector<std::uint8_t> indices_;
    std::vector<std::uint8_t> bytes_;
    YCbCrConverter converter_;
    int width_ = record_width, height_ = record_height;
    std::optional<RecordScaler> sharp_;
};

class FrameRecorder {
public:
    virtual ~FrameRecorder() = default;  // an unfinished recording is removed
    // A frame as shown; `info.time_us` places the music against it. Frames
    // of equal `picture_version()` show the same picture.
    virtual void frame(const ShownFrame& shown) = 0;
    // The music as played: a block of samples that began at virtual time
    // `time_us`. A recording without sound drops it.
    virtual void samples(const pc::AudioFormat&, std::span<const std::int16_t>, std::uint64_t /*time_us*/) {}
    // A chapter called `name` starts with the next frame. A recording
    // without chapters drops it.
    virtual void chapter(const std::string& /*name*/) {}
    virtual void finish() = 0;
};

// Opens the recording the file name asks for, at `shape`'s size and rate;
// throws OutputError (one line naming the path, or saying what encoder is
// missing).
std::unique_ptr<FrameRecorder> open_frame_recorder(const std::filesystem::path& file, const RecordingShape& shape = {});

// What --record makes of `file`: the kind its name says (record_format), or
// one stream of Y4M for a stream ("-", a FIFO, a device); nothing else.
std::optional<RecordFormat> recording_format(const std::filesystem::path& file);

// A --record to `file` of no kind, as a bad option's message naming the
// kinds; or nothing.
std::optional<std::string> recording_of_no_kind(const std::filesystem::path& file);

}  // namespace host
