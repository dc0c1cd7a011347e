/*
 * Brings each picture to one fixed size in a buffer that is used again, so a returned reference
 * shows the new contents after the next conversion.
 */
#include "host/outputs/record_scaler.h"

#include <algorithm>

#include "host/outputs/frame_recorder.h"

namespace host {

const pc::Picture& RecordScaler::picture(const ShownFrame& shown) {
    if (version_ == shown.picture_version()) return out_;
    // This call clears version_, so the version is stored only after it; if the conversion throws,
    // no half-made picture passes for a kept one.
    picture(shown.picture());
    version_ = shown.picture_version();
    return out_;
}

const pc::Picture& RecordScaler::picture(const pc::Picture& in) {
    version_.reset();
    // The first picture settles an open size for good: after a 320x200 one, a later 640x400 one is
    // scaled to 320x200.
    if (width_ == 0 || height_ == 0) width_ = in.width, height_ = in.height;
    if (!sharp_ && width_ == record_width && height_ == record_height) {
        scale_to_record_size(in, out_);
        return out_;
    }
    out_.width = width_;
    out_.height = height_;
    out_.rgb.resize(std::size_t(width_) * std::size_t(height_) * 3);
    if (in.width == width_ && in.height == height_) {
        std::copy(in.rgb.begin(), in.rgb.end(), out_.rgb.begin());
        return out_;
    }
    pixels_.resize(std::size_t(width_) * std::size_t(height_));
    scaler_.scale(in, PixelLayout{}, width_, height_, pixels_.data(), width_);
    std::uint8_t* d = out_.rgb.data();
    for (const std::uint32_t p : pixels_) {
        d[0] = static_cast<std::uint8_t>(p >> 16);
        d[1] = static_cast<std::uint8_t>(p >> 8);
        d[2] = static_cast<std::uint8_t>(p);
        d += 3;
    }
    return out_;
}

}  // namespace host
