// The frames shown, on their way out of the host: one fan-out hands every
// frame the machine shows to each output in turn (trace, screenshots,
// recording). The pixels are rendered once, by the first output that asks
// for them, not at all when none does, and not again while the picture
// stays the same.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/outputs/output_group.h"
#include "host/outputs/picture_crc.h"
#include "pc/sinks.h"
#include "pc/vga.h"

namespace host {

// The last picture rendered, and the VGA's picture version it shows.
struct RenderedPicture {
    pc::Picture picture;
    std::optional<std::uint64_t> version;
};

// A frame as it was shown: its facts, the VGA as it stood at the retrace,
// and its pixels on demand.
class ShownFrame {
public:
    // `machine` counts the machines of a run (a seek starts a new one): their
    // picture versions are not comparable, so it is part of the version.
    ShownFrame(const pc::FrameInfo& shown, const pc::Vga& card, RenderedPicture& last, std::uint64_t machine = 0)
        : info(shown), vga(card), last_(&last), machine_(machine) {}
    // A frame held since it was shown (the VGA has moved on): its picture as rendered then.
    ShownFrame(const pc::FrameInfo& shown, const pc::Vga& card, const pc::Picture& held, std::uint64_t machine = 0)
        : info(shown), vga(card), held_(&held), machine_(machine) {}
    const pc::FrameInfo& info;
    const pc::Vga& vga;
    // 320x200 (graphics) or 640x400 (text). A frame that shows the picture
    // rendered last (the same picture version) is not scanned out again.
    const pc::Picture& picture() const {
        if (held_) return *held_;
        if (last_->version != picture_version()) {
            vga.scan_out(info.start, last_->picture);
            last_->version = picture_version();
        }
        return last_->picture;
    }
    // The CRC-32 of the picture's RGB bytes: of the picture rendered for
    // this frame when there is one, else read off the scan-out as it is
    // made, without rendering the picture whole.
    std::uint32_t picture_crc() const {
        if (held_) return host::picture_crc(*held_);
        if (last_->version == picture_version()) return host::picture_crc(last_->picture);
        return scanned_picture_crc(vga, info.start);
    }
    // Frames with equal versions show the same picture: an output may keep
    // what it made of the last one.
    std::uint64_t picture_version() const { return vga.picture_version() + (machine_ << 40); }
    // Frames with equal DAC versions show the same DAC entries.
    std::uint64_t dac_version() const { return vga.dac_version() + (machine_ << 40); }

private:
    RenderedPicture* last_ = nullptr;
    const pc::Picture* held_ = nullptr;
    std::uint64_t machine_ = 0;
};

class FrameOutput {
public:
    virtual ~FrameOutput() = default;
    // Throws OutputError when it cannot write.
    virtual void frame(const ShownFrame& frame) = 0;
    // Puts what it wrote in place at the end of a run that went well;
    // throws OutputError.
    virtual void finish() {}
    // What the user should hear of how it finished (a file it did not
    // write), or empty.
    virtual std::string note() const { return {}; }
};

class FrameOutputs : public OutputGroup<FrameOutput> {
public:
    void frame(const ShownFrame& frame) {
        for (auto& o : outputs_) o->frame(frame);
    }
};

}  // namespace host
