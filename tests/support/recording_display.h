// Display sinks for tests and benchmarks: one that records what each frame
// showed and lets a test act at chosen frames, and one that ends a run after
// a number of frames, as the host's --frames does.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "pc/machine.h"
#include "pc/sinks.h"

namespace test_kit {

using Rgb = std::array<std::uint8_t, 3>;

// A frame as it was shown.
struct ShownFrame {
    pc::FrameInfo info;
    std::array<std::uint8_t, 768> dac{};  // the palette on display
    std::uint16_t latched_start = 0;      // the start address the CRTC took for the next frame
    std::uint32_t frame_counter = 0;      // the program's own count, when the display has one

    Rgb entry(int e) const {
        const auto i = static_cast<std::size_t>(3 * e);
        return {dac[i], dac[i + 1], dac[i + 2]};
    }
};

class RecordingDisplay final : public pc::DisplaySink {
public:
    void frame_shown(const pc::FrameInfo& info, const pc::Vga& vga) override;

    // Runs the machine until `count` frames have been shown in all.
    void idle_until_frames(pc::Machine& machine, std::uint64_t count) const {
        while (shown < count) machine.idle();
    }

    bool record = true;                      // false keeps no frames (benchmarks)
    std::vector<ShownFrame> frames;          // every frame shown while recording
    std::uint64_t shown = 0;                 // frames shown, recorded or not
    std::function<std::uint32_t()> counter;  // fills ShownFrame::frame_counter
    // Called after each frame is recorded; it may deliver keys, or throw
    // (pc::HostStop) to end the run.
    std::function<void(const ShownFrame&, const pc::Vga&)> on_frame;
};

// Ends the run by pc::HostStop{0} when frame number `frames - 1` is shown.
class StopAfter final : public pc::DisplaySink {
public:
    explicit StopAfter(std::uint64_t frames) : frames_(frames) {}
    void frame_shown(const pc::FrameInfo& info, const pc::Vga&) override {
        if (info.number + 1 >= frames_) throw pc::HostStop{0};
    }
    std::uint64_t frames() const { return frames_; }

private:
    std::uint64_t frames_;
};

}  // namespace test_kit
