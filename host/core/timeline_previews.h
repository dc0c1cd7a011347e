// Small pictures of the run's frames for the timeline's preview: the frame
// at the start of each second the machine makes (on screen or run through
// unseen on a seek), reduced to 80x50 by averaging each block of pixels,
// kept beside the timeline's model for every frontend to draw. A frame
// shown again takes its picture anew (the run may have gone otherwise since
// a new key); a seek's unseen replay only fills in the pictures not yet
// kept, which it makes exactly as before. When the run goes otherwise
// after a seek back (a new key), the pictures past that point go with the
// timeline's memory of it.
//
// Memory is bounded for a run of any length: 80x50 RGB is 12,000 bytes, and
// at most `capacity` (3600: an hour at one a second) are kept, 43.2 MB in
// all. Once full, every other picture goes and one is taken every 2 seconds
// (then 4, 8, ...), so a longer run keeps pictures spread over all of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/core/timeline.h"
#include "pc/vga.h"

namespace host {

// One small picture and the frame it shows.
struct TimelinePreview {
    std::uint64_t frame = 0;
    pc::Picture picture;
};

class TimelinePreviews {
public:
    static constexpr int width = 80, height = 50;
    static constexpr std::size_t capacity = 3600;
    static constexpr std::size_t picture_bytes = std::size_t{width} * height * 3;

    // Whether `frame` is one whose picture is taken: the first of a second
    // that is a whole number of steps.
    bool wants(std::uint64_t frame) const;
    // Takes `frame`'s picture (any size: reduced to width x height), when wanted.
    void take(std::uint64_t frame, const pc::Picture& picture);
    // Whether `frame`'s picture is kept.
    bool has(std::uint64_t frame) const;
    // Drops the pictures from `frame` on: the run has gone otherwise there
    // (Timeline::forget_from, which the previews follow).
    void forget_from(std::uint64_t frame);
    // The picture nearest in time to `frame`; none before the first is taken.
    const TimelinePreview* nearest(std::uint64_t frame) const;

    std::size_t size() const { return pictures_.size(); }
    // Seconds between two pictures: 1, then 2, 4, ... once full.
    std::uint64_t step_seconds() const { return step_; }

    // The picture reduced: each target pixel the rounded mean of its block.
    static pc::Picture reduce(const pc::Picture& picture);
    // The second a frame's time falls in, and the first frame at a second.
    static std::uint64_t second_of(std::uint64_t frame);
    static std::uint64_t frame_of_second(std::uint64_t second);

private:
    // Drops every other picture and doubles the step.
    void thin();

    std::vector<TimelinePreview> pictures_;  // by frame
    std::uint64_t step_ = 1;
};

// What the preview shows for the pointer at `x` of a track `width` pixels
// (or units) wide: the frame a click there goes to, its time, and the
// picture nearest it; past the furthest frame the run has made, no picture
// (the run has not been there).
struct PreviewShown {
    std::uint64_t frame = 0;
    std::string time;
    const TimelinePreview* picture = nullptr;
    bool reached = false;
};
PreviewShown preview_at(const Timeline& timeline, const TimelinePreviews& previews, int x, int width);

// What a preview says past the furthest frame.
inline constexpr const char* preview_not_reached = "not played yet";

}  // namespace host
