/*
 * Keeps an inspection of the frame shown for a frontend, fed by a small output adapter. Closed,
 * `frame()` only remembers the frame, which lets `open()` inspect it later without waiting for
 * another. Each change of `latest_` there moves `generation_`.
 */
#include "host/core/live_probe.h"

namespace host {

namespace {

class LiveInspectionOutput final : public FrameOutput {
public:
    explicit LiveInspectionOutput(LiveInspection& live) : live_(live) {}
    void frame(const ShownFrame& f) override { live_.frame(f); }

private:
    LiveInspection& live_;
};

}  // namespace

void LiveInspection::open(bool open) {
    if (open == open_) return;
    open_ = open;
    inspector_.forget();
    latest_.reset();
    ++generation_;
    if (open && !tap_wanted_) {
        tap_wanted_ = true;
        // The first frame after attaching is inspected without accesses, since the tap missed its
        // start; `frame()` then sets this for the following ones.
        tap_whole_ = false;  // attached in the middle of a frame
        if (attach_tap_) attach_tap_();
    }
    if (open && last_vga_) {
        latest_ = inspector_.inspect(last_info_, *last_vga_, nullptr, music_.read());
        ++generation_;
    }
}

void LiveInspection::machine_started() {
    // A new machine's tap starts with it, at its first frame.
    inspector_.forget();
    // The pointer is borrowed from the last frame and must not outlive the machine it came from.
    last_vga_ = nullptr;
}

void LiveInspection::frame(const ShownFrame& f) {
    last_info_ = f.info;
    last_vga_ = &f.vga;
    if (!open_) return;
    const pc::TapFrame* tap = tap_whole_ ? &tap_.last_frame() : nullptr;
    latest_ = inspector_.inspect(f.info, f.vga, tap, music_.read());
    tap_whole_ = true;
    ++generation_;
}

std::unique_ptr<FrameOutput> LiveInspection::output() { return std::make_unique<LiveInspectionOutput>(*this); }

}  // namespace host
