// The host's side of every frame the machine shows, in order: a pending
// stop (a signal) ends the run; a seek asked for starts the machine again;
// the timeline hears of the frame; before --from's first frame (or a seek's
// target) the frame goes nowhere; then it goes to the outputs (trace,
// screenshots, recording) and, with a presenter, to the frame presenter
// (host/core/frame_presenter.h), which shows it when it is due; --frames
// ends the run after its last frame; then the steps added (the viewer's)
// run. Keys come in through the machine's key source, not here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/core/clip_gate.h"
#include "host/core/frame_presenter.h"
#include "host/core/frame_steps.h"
#include "host/core/timeline.h"
#include "host/core/viewer.h"
#include "host/outputs/chapters.h"
#include "host/outputs/frame_output.h"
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

// Thrown out of the program from a frame shown, to start the machine and
// the program again for a seek (Run catches it).
struct RestartRun {};

class FrameSink final : public pc::DisplaySink {
public:
    // Frames go out only while `gate` is open (all of them without one).
    FrameSink(FrameOutputs& outputs, std::optional<Presenting> presenting, RunLimit limit,
              StopCheck stop_check = nullptr, ClipGate* gate = nullptr)
        : outputs_(outputs), limit_(limit), stop_check_(stop_check), gate_(gate) {
        if (presenting) presenter_.emplace(*presenting);
    }

    // Throws pc::HostStop: {0} at the run limit, {1} when an output fails
    // (failure() says why), or what the stop check throws.
    void frame_shown(const pc::FrameInfo& info, const pc::Vga& vga) override;
    const std::string& failure() const { return failure_; }
    // After the next frame's outputs, the run starts again (RestartRun).
    void request_restart() { restart_ = true; }
    // The run starts again now, not at a frame (a seek after the program ended).
    void restarted() { restart_ = false; }
    // Pacing starts afresh with the next frame presented.
    void restart_pacing() {
        if (presenter_) presenter_->restart();
    }
    // The viewer's speed and pauses set the schedule of the presents.
    void schedule_by(Viewer* viewer) {
        if (presenter_) presenter_->schedule_by(viewer);
    }
    // Tells `timeline` of every frame the machine makes, with the scene
    // `chapters` names, and of the frame presented; only with a presenter
    // (a headless run draws no timeline, and saves the time).
    void mark_on(Timeline* timeline, const Chapters* chapters) {
        if (!presenter_) return;
        timeline_ = timeline;
        chapters_ = chapters;
        presenter_->mark_on(timeline);
    }
    // Tells `made` of every frame the machine makes, with its scene, before
    // the gate decides whether it goes out (a seek to the next scene ends
    // at the first frame of it).
    void on_made(std::function<void(std::uint64_t, const std::string&)> made) { made_ = std::move(made); }
    // Runs `step` after every frame shown to the user, once it is out and
    // presented, after the steps added before it.
    void add_step(FrameStep& step) { steps_.push_back(&step); }
    // Shows the frames still held for their sound, each when it is due:
    // the run has ended.
    void show_held() {
        if (presenter_) presenter_->show_held();
    }
    // Shows the frames still held for their sound now (a pause).
    void show_held_now() {
        if (presenter_) presenter_->show_held_now();
    }

private:
    FrameOutputs& outputs_;
    std::optional<FramePresenter> presenter_;
    RunLimit limit_;
    StopCheck stop_check_;
    ClipGate* gate_;
    RenderedPicture picture_;
    std::string failure_;
    bool restart_ = false;
    std::uint64_t machines_ = 0;  // started again for seeks
    Timeline* timeline_ = nullptr;
    const Chapters* chapters_ = nullptr;
    std::function<void(std::uint64_t, const std::string&)> made_;
    std::vector<FrameStep*> steps_;
};

}  // namespace host
