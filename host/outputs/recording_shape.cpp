/*
 * Works out a recording's size, rate and pixel shape from the options, in layers: the video
 * defaults of RecordingShape, then those of a clip, then what the user asked for. The order
 * matters, as each layer overwrites the one before. Conflicting options are found separately, by
 * recording_options_conflict; recording_shape does not look for them.
 */
#include "host/outputs/recording_shape.h"

#include "host/outputs/frame_recorder.h"
#include "pc/vga_crtc.h"

namespace host {

FrameRate vga_frame_rate() {
    return {static_cast<int>(pc::VgaCrtc::frame_rate_numerator), static_cast<int>(pc::VgaCrtc::frame_rate_denominator)};
}

bool is_clip(RecordFormat format) {
    return format == RecordFormat::gif || format == RecordFormat::webp || format == RecordFormat::apng;
}

RecordingShape recording_shape(const Options& options, RecordFormat format) {
    RecordingShape shape;
    if (is_clip(format)) {
        shape.width = shape.height = 0;
        shape.rate = {50, 1};
    }
    // A size the user gave also wins over a clip's open size: 1280x960 to a .webp gives 1280x960
    // with square pixels, still at 50/1 unless a rate is given.
    if (options.record_size) {
        shape.width = options.record_size->width;
        shape.height = options.record_size->height;
        shape.square = true;
    }
    if (options.record_rate) shape.rate = {*options.record_rate, 1};
    return shape;
}

std::optional<std::string> recording_options_conflict(const Options& options) {
    if (!options.record) {
        if (options.record_size) return "--record-size shapes a recording: give --record too";
        if (options.record_rate) return "--record-rate times a recording: give --record too";
        return std::nullopt;
    }
    // A name of no known kind gives an empty optional, which compares unequal to gif, so the GIF
    // rule passes it by.
    const std::optional<RecordFormat> format = recording_format(*options.record);
    // GIF delays are whole hundredths of a second, and browsers stretch those
    // under two: 50 frames a second is the fastest a GIF plays as timed.
    if (format == RecordFormat::gif && options.record_rate && *options.record_rate != 50)
        return "--record-rate: a GIF plays at 50 frames a second (its delays are hundredths); record to .webp or "
               ".apng for " +
               std::to_string(*options.record_rate);
    return std::nullopt;
}

}  // namespace host
