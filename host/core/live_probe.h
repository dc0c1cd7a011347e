// The inspection of the frame shown, for a frontend's inspector (the
// window's, the page's): closed, it costs a frame nothing; open, it inspects
// every frame that goes out, changes marked against the frame before, with
// the frame's port accesses from the bus's tap, which the run attaches when
// the inspector first opens. It reaches the frontend through the RunView,
// as the viewer and the timeline do; it never changes a frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "host/core/frame_probe.h"
#include "host/core/program_music.h"
#include "host/outputs/frame_output.h"
#include "pc/bus_tap.h"

namespace host {

class LiveInspection {
public:
    // `tap` is the run's; `attach_tap` puts it on the machine's bus.
    LiveInspection(const pc::BusTap& tap, const ProgramMusic& music, std::function<void()> attach_tap)
        : tap_(tap), music_(music), attach_tap_(std::move(attach_tap)) {}

    // Opens or closes the inspector. Opened between two frames (from the
    // viewer's step, or in a pause), it inspects the frame that went out
    // last at once, its accesses aside (the tap was not on yet).
    void open(bool open);
    bool is_open() const { return open_; }
    // Whether the tap must be on every machine of the run from now on.
    bool wants_tap() const { return tap_wanted_; }
    // The frame inspected last, while open; nothing before its first frame.
    const FrameInspection* latest() const { return latest_ ? &*latest_ : nullptr; }
    // Counts the inspections made: a frontend draws again when it moves.
    std::uint64_t generation() const { return generation_; }
    // A seek starts the machine again: the next frame has no frame before.
    void machine_started();

    // Each frame as it goes out (one of the run's frame outputs).
    void frame(const ShownFrame& f);
    // The output that hands frames here.
    std::unique_ptr<FrameOutput> output();

private:
    const pc::BusTap& tap_;
    const ProgramMusic& music_;
    std::function<void()> attach_tap_;
    bool open_ = false;
    bool tap_wanted_ = false;
    // The tap tells a frame's accesses once it has seen the whole frame.
    bool tap_whole_ = false;
    Inspector inspector_;
    std::optional<FrameInspection> latest_;
    // The frame that went out last, and the card as it stood then, which it
    // still does until the machine runs on: read only between two frames.
    pc::FrameInfo last_info_;
    const pc::Vga* last_vga_ = nullptr;
    std::uint64_t generation_ = 0;
};

}  // namespace host
