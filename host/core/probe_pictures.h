// The inspection's pictures, the same for every frontend and for the files
// of --inspect: each plane of video memory with the part on screen outlined,
// and the beam diagram of the frame's port accesses.
#pragma once

#include "host/core/frame_probe.h"
#include "pc/vga.h"

namespace host {

// Plane `plane` (0..3) whole: one row a line of the CRTC's pitch (80 bytes
// when it has none), each byte four pixels wide in the colour of its DAC
// entry, so that the part on screen has the frame's proportions; a margin of
// one pixel, and the part on screen outlined in white over black.
pc::Picture plane_picture(const FrameInspection& inspection, int plane);

// The frame's 800 dots by 449 lines as the beam sweeps them (drawn part
// grey, blanking darker, the vertical retrace's lines red); each access a
// dot at the beam's place when it came, coloured by its unit; each poll the
// beam's path while it read, faint; each interrupt taken a white tick.
pc::Picture beam_diagram(const FrameInspection& inspection);

// The colour the diagram gives a unit's accesses, 0xRRGGBB.
std::uint32_t unit_colour(const std::string& unit);

}  // namespace host
