// The timeline's bar the window draws along the bottom of the enlarged
// picture (never into the frame): on a darkened band, the label (time,
// frame, speed, paused, the scene) over a track that reaches to the bar's
// extent, lighter as far as the run has been, a tick where each scene
// starts and a mark at the frame shown. A click or drag on the band seeks
// to the frame under the pointer.
//
// On a small picture (narrower than 640) the label is drawn at half height
// and the band is thinner, so that it covers little of the picture; a label
// too long for one line goes on two, never cut. Over the text screen the
// bar lies along the top instead: the screen's last line is where a prompt
// waits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/core/timeline.h"
#include "host/outputs/sharp_scale.h"
#include "host/sdl/window.h"

namespace host {

// Where the bar lies over a picture of `width` x `height` pixels, from its
// top left corner: the whole band, the track inside it, and the label's
// lines, each at its row.
struct TimelineBarPlace {
    Rect band, track;
    std::vector<std::string> lines;
    std::vector<int> line_ys;
    bool short_text = false;  // half-height glyphs
};
TimelineBarPlace timeline_bar_place(const Timeline& timeline, int width, int height, bool over_text = false);

// Draws the bar over the `width` x `height` pixels at `pixels` (rows
// `stride` pixels apart); nothing on a picture too small for it.
void draw_timeline_bar(const Timeline& timeline, PixelLayout layout, int width, int height, std::uint32_t* pixels,
                       int stride, bool over_text = false);

// The frame under (x, y) of the picture, when that is on the bar.
std::optional<std::uint64_t> timeline_bar_frame(const Timeline& timeline, int width, int height, int x, int y,
                                                bool over_text = false);

}  // namespace host
