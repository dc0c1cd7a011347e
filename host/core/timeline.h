// What a timeline of the run shows, for any frontend that draws one (the
// window's bar, the page's): the frame on screen, how far the run has been,
// where each of the program's scenes starts, the viewer's speed and pause;
// and the maths of a bar `width` pixels wide: the label, the x of each tick
// and of the frame shown, the frame under an x.
//
// A live run has no known end: the bar reaches to the whole minute after the
// furthest frame seen, so that the frame shown keeps some room to its right.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/viewer.h"

namespace host {

// Where a scene starts, by the name the program gives it.
struct TimelineChapter {
    std::uint64_t start = 0;
    std::string name;
    bool operator==(const TimelineChapter&) const = default;
};

class Timeline {
public:
    // Speed and pause come from `viewer` (none: 1x, playing).
    explicit Timeline(const Viewer* viewer = nullptr) : viewer_(viewer) {}

    // The machine made `frame` (on screen or run through unseen on a seek),
    // while the program named its scene `chapter` (empty: none).
    void seen(std::uint64_t frame, std::string_view chapter);
    // `frame` is on screen.
    void show(std::uint64_t frame) { shown_ = frame; }
    // The run has gone otherwise from `frame` on (a new key after a seek
    // back): what it had made there is no longer its future. The furthest
    // frame becomes the one before, the scenes from `frame` on go, and
    // whoever follows the timeline (on_forget) forgets them too.
    void forget_from(std::uint64_t frame);
    // Tells `forget` of every forget_from().
    void on_forget(std::function<void(std::uint64_t frame)> forget) { on_forget_ = std::move(forget); }

    std::uint64_t shown() const { return shown_; }
    // The furthest frame the run has made.
    std::uint64_t furthest() const { return furthest_; }
    // The frame at the bar's right end: the first of the whole minute after the furthest frame.
    std::uint64_t extent() const;
    // The scenes with a name, in order of their start.
    std::vector<TimelineChapter> chapters() const;
    // The first frame of the scene after the one at `frame`, when the run
    // has made it.
    std::optional<std::uint64_t> next_scene(std::uint64_t frame) const;
    // The first frame of the scene at `frame`, or of the one before when
    // `frame` is within `near` frames of that start (as a media player's
    // previous chapter).
    std::optional<std::uint64_t> previous_scene(std::uint64_t frame, std::uint64_t near) const;
    // The name of the scene at `frame` (empty: none).
    std::string chapter_at(std::uint64_t frame) const;
    int speed() const { return viewer_ ? viewer_->speed() : 0; }
    bool paused() const { return viewer_ && viewer_->paused(); }
    // The volume the user hears, 0 when muted.
    int heard_volume() const { return !viewer_ ? 100 : viewer_->muted() ? 0 : viewer_->volume(); }

    // "1:23.5  frame 5843  1/2x  paused  page 3": the time and number of the
    // frame shown, the speed, whether paused, the scene's name.
    std::string label() const;
    // The label's parts (time, frame, speed, paused, scene), which a narrow
    // bar may lay out on more than one line.
    std::vector<std::string> label_items() const;
    // The x of `frame` on a bar of `width` pixels (0 .. width - 1).
    int x_of(std::uint64_t frame, int width) const;
    // The frame shown's x.
    int shown_x(int width) const { return x_of(shown_, width); }
    // The x of each named scene's start, in order.
    std::vector<int> chapter_xs(int width) const;
    // The first frame drawn at `x` (clamped to the bar), no further than the
    // run has been.
    std::uint64_t frame_at(int x, int width) const;

    // A frame's time as m:ss.s, to the nearest tenth ("0:00.0", "12:03.4").
    static std::string time_text(std::uint64_t frame);
    // A speed as a power of two: "1/8x" .. "1x" .. "8x".
    static std::string speed_text(int speed);
    // The first frame at `minutes` whole minutes.
    static std::uint64_t frame_of_minute(std::uint64_t minutes);

private:
    const Viewer* viewer_;
    std::uint64_t shown_ = 0;
    std::uint64_t furthest_ = 0;
    // Every change of scene, named or not, by its first frame.
    std::vector<TimelineChapter> marks_;
    std::function<void(std::uint64_t)> on_forget_;
};

}  // namespace host
