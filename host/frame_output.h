// The frames shown, on their way out of the host: one fan-out hands every
// frame the machine shows to each output in turn (trace, screenshots,
// recording). The pixels are rendered once, by the first output that asks
// for them, and not at all when none does.
#pragma once

#include <memory>
#include <vector>

#include "pc/sinks.h"
#include "pc/vga.h"

namespace host {

// A frame as it was shown: its facts, the VGA as it stood at the retrace,
// and its pixels on demand.
class ShownFrame {
public:
    ShownFrame(const pc::FrameInfo& info, const pc::Vga& vga, pc::Picture& scratch) : info(info), vga(vga), picture_(scratch) {}
    const pc::FrameInfo& info;
    const pc::Vga& vga;
    // 320x200 (graphics) or 640x400 (text), rendered at the first call.
    const pc::Picture& picture() const {
        if (!rendered_) {
            vga.scan_out(info.start, picture_);
            rendered_ = true;
        }
        return picture_;
    }
    bool rendered() const { return rendered_; }

private:
    pc::Picture& picture_;
    mutable bool rendered_ = false;
};

class FrameOutput {
public:
    virtual ~FrameOutput() = default;
    // Throws OutputError when it cannot write.
    virtual void frame(const ShownFrame& frame) = 0;
    // Puts what it wrote in place at the end of a run that went well;
    // throws OutputError.
    virtual void finish() {}
};

class FrameOutputs {
public:
    void add(std::unique_ptr<FrameOutput> output) { outputs_.push_back(std::move(output)); }
    bool empty() const { return outputs_.empty(); }
    void frame(const ShownFrame& frame) {
        for (auto& o : outputs_) o->frame(frame);
    }
    void finish() {
        for (auto& o : outputs_) o->finish();
    }

private:
    std::vector<std::unique_ptr<FrameOutput>> outputs_;
};

}  // namespace host
