// Frames to the user as they fall due on the wall clock: the presenter
// paced by the pacer at the viewer's speed; with an audio device that
// plays, each picture held until its sound is heard (the device's latency
// after the machine made it) while the machine runs on at its own
// schedule; under vsync a frame whose successor is due already is not
// presented; every present measured for --stats and for the device.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "host/core/pacing.h"
#include "host/core/present_stats.h"
#include "host/core/presenter.h"
#include "host/core/sound_timing.h"
#include "host/core/timeline.h"
#include "host/core/viewer.h"
#include "host/outputs/frame_output.h"

namespace host {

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

class FramePresenter {
public:
    explicit FramePresenter(Presenting presenting) : p_(presenting) {}

    // The viewer's speed and pauses set the schedule; the frame presented
    // goes on `timeline`.
    void schedule_by(Viewer* viewer) { viewer_ = viewer; }
    void mark_on(Timeline* timeline) { timeline_ = timeline; }

    // The machine has shown `frame` (of the machine started `machines`
    // times for seeks): presented when due, or held for its sound.
    void present(const ShownFrame& frame, std::uint64_t machines);
    // Pacing starts afresh with the next frame (a seek).
    void restart();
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
    void present_now(const ShownFrame& frame);
    // Shows the held frames due before `until` (all of them without one), each at its time.
    void show_held_until(std::optional<WallClock::time_point> until);
    // Puts the prepared picture of virtual time `time_us` on screen, due at
    // `due`, and measures it.
    void show_prepared(std::uint64_t time_us, WallClock::time_point due);
    // The longest a frame is held for its sound (a device that reports nonsense).
    static constexpr std::chrono::milliseconds max_hold{500};
    // The longest a present is started ahead of its time.
    static constexpr std::chrono::milliseconds max_show_lead{2};

    Presenting p_;
    Viewer* viewer_ = nullptr;
    Timeline* timeline_ = nullptr;
    // What a present has taken lately: it starts that much early.
    WallClock::duration show_lead_{};
    std::deque<HeldFrame> held_;
    const pc::Vga* vga_ = nullptr;
    std::uint64_t machines_ = 0;
};

}  // namespace host
