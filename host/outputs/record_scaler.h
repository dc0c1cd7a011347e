// A shown frame's picture at a recording's size: pixels doubled (or a text
// frame as it is) at the default 640x400, or enlarged by the window's sharp
// scaler to a square-pixel size. What it made is kept while the picture
// stays the same.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/outputs/frame_output.h"
#include "host/outputs/recording_shape.h"
#include "host/outputs/sharp_scale.h"
#include "pc/vga.h"

namespace host {

class RecordScaler {
public:
    // `width` x `height`: 0 x 0 keeps the size of the first picture.
    RecordScaler(int width, int height, bool sharp) : width_(width), height_(height), sharp_(sharp) {}
    explicit RecordScaler(const RecordingShape& shape) : RecordScaler(shape.width, shape.height, shape.square) {}

    const pc::Picture& picture(const ShownFrame& shown);
    const pc::Picture& picture(const pc::Picture& in);
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_, height_;
    bool sharp_;
    std::optional<std::uint64_t> version_;
    pc::Picture out_;
    std::vector<std::uint32_t> pixels_;
    SharpScaler scaler_;
};

}  // namespace host
