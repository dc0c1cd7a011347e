// The text overlay shared by the two text effects: the text bitmap drawn
// over whatever the effect drew into the fire window of the draw page.
#pragma once

#include "invite/visuals/text_bitmap.h"

namespace invite {

class Video;

inline constexpr std::uint8_t text_colour_base = 0x28;  // level 1..7 shows in 29h..2Fh, the text grey ramp
inline constexpr int shown_text_rows = 152;

// Plane by plane (one map mask write each), every non-zero pixel v of
// bitmap rows 0..151 becomes v + 28h at its place in the fire window of
// the draw page; zero pixels leave the effect showing. Returns whether
// any non-zero pixel was met.
bool draw_text_overlay(Video& video, const TextBitmap& text_bitmap);

}  // namespace invite
