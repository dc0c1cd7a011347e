// The host's side of every frame the machine shows, in order: a pending
// stop (a signal) ends the run; the frame goes to the outputs (trace,
// screenshots, recording); with a presenter, the host waits until the frame
// is due on the wall clock and presents it; --frames ends the run after its
// last frame; then the steps added (the viewer's) run. Keys come in through
// the machine's key source, not here.
//
// With an audio device that plays, a frame's picture is due when its sound
// is heard, which is the device's latency after the machine made it: the
// machine runs on at its own schedule and the pictures are held until then.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/outputs/chapters.h"
#include "host/outputs/frame_output.h"
#include "host/core/clip_gate.h"
#include "host/core/frame_steps.h"
#include "host/core/pacing.h"
#include "host/core/presenter.h"
#include "host/core/timeline.h"
#include "host/core/viewer.h"
#include "host/core/sound_timing.h"
#include "pc/sinks.h"

namespace host {

// --frames N: the run ends once frame N - 1 has been shown (N - 1 after the
// clip's first frame, with --from).
class RunLimit {
public:
    explicit RunLimit(std::optional<std::uint64_t> frames) : frames_(frames) {}
    bool reached(std::uint64_t frame_number, std::uint64_t first_frame = 0) const {
        return frames_ && frame_number - first_frame + 1 >= *frames_;
    }

private:
    std::optional<std::uint64_t> frames_;
};

// Called at every frame before anything else; throws pc::HostStop to end the run.
using StopCheck = void (*)();

// The wall-clock side of a run with a presenter.
struct Presenting {
    Presenter& presenter;
    Pacer& pacer;
    PresentStats& stats;
    // Presents at the display's refresh: a frame whose successor is due
    // already is not presented.
    bool vsync = false;
    // The audio device, when the pictures are to meet its sound.
    SoundTiming* sound = nullptr;
};

// Thrown out of the program from a frame shown, to start the machine and
// the program again for a seek (Run catches it).
struct RestartRun {};

class FrameSink final : public pc::DisplaySink {
public:
    // Frames go out only while `gate` is open (all of them without one).
    FrameSink(FrameOutputs& outputs, std::optional<Presenting> presenting, RunLimit limit,
              StopCheck stop_check = nullptr, ClipGate* gate = nullptr)
        : outputs_(outputs), presenting_(presenting), limit_(limit), stop_check_(stop_check), gate_(gate) {}

    // Throws pc::HostStop: {0} at the run limit, {1} when an output fails
    // (failure() says why), or what the stop check throws.
    void frame_shown(const pc::FrameInfo& info, const pc::Vga& vga) override;
    const std::string& failure() const { return failure_; }
    // After the next frame's outputs, the run starts again (RestartRun).
    void request_restart() { restart_ = true; }
    // Pacing starts afresh with the next frame presented.
    void restart_pacing();
    // The viewer's speed and pauses set the schedule of the presents.
    void schedule_by(Viewer* viewer) { viewer_ = viewer; }
    // Tells `timeline` of every frame the machine makes, with the scene
    // `chapters` names, and of the frame presented; only with a presenter
    // (a headless run draws no timeline, and saves the time).
    void mark_on(Timeline* timeline, const Chapters* chapters) {
        timeline_ = timeline;
        chapters_ = chapters;
    }
    // Runs `step` after every frame shown to the user, once it is out and
    // presented, after the steps added before it.
    void add_step(FrameStep& step) { steps_.push_back(&step); }
    // Shows the frames still held for their sound, each when it is due:
    // the run has ended.
    void show_held();
    // Shows the frames still held for their sound now (a pause).
    void show_held_now();

private:
    struct HeldFrame {
        pc::FrameInfo info;
        std::shared_ptr<const pc::Picture> picture;
        std::uint64_t version;
    };
    void present(const ShownFrame& frame);
    void present_now(const ShownFrame& frame);
    // Shows the held frames due before `until` (all of them without one), each at its time.
    void show_held_until(std::optional<WallClock::time_point> until);
    // The longest a frame is held for its sound (a device that reports nonsense).
    static constexpr std::chrono::milliseconds max_hold{500};
    // The longest a present is started ahead of its time.
    static constexpr std::chrono::milliseconds max_show_lead{2};

    FrameOutputs& outputs_;
    std::optional<Presenting> presenting_;
    RunLimit limit_;
    StopCheck stop_check_;
    ClipGate* gate_;
    RenderedPicture picture_;
    // What a present has taken lately: it starts that much early.
    WallClock::duration show_lead_{};
    std::deque<HeldFrame> held_;
    const pc::Vga* vga_ = nullptr;
    std::string failure_;
    bool restart_ = false;
    std::uint64_t machines_ = 0;  // started again for seeks
    Viewer* viewer_ = nullptr;
    Timeline* timeline_ = nullptr;
    const Chapters* chapters_ = nullptr;
    std::vector<FrameStep*> steps_;
};

}  // namespace host
