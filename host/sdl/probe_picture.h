// The inspector's views that are pictures (a plane of video memory, the
// beam diagram), as pixels: under the frame's number and the tabs
// (host/sdl/probe_panel.h) a caption, then the picture as the model
// makes it, each of its pixels `scale` x `scale` pixels of the panel, moved
// by a scroll where the panel is smaller than it; the beam's legend under it.
#pragma once

#include "host/core/frame_probe.h"
#include "host/core/probe_views.h"
#include "host/outputs/overlay_drawing.h"
#include "host/sdl/probe_panel.h"
#include "pc/vga.h"

namespace host {

// Panel pixels, across and down.
struct PanelSize {
    int w = 0, h = 0;
};

// Where the picture's top left pixel is drawn, before the scroll.
int picture_x(const InspectorLayout& layout);
int picture_y(const InspectorLayout& layout);
// The panel's size that shows the whole picture of `view`.
PanelSize picture_view_size(const InspectorLayout& layout, const pc::Picture& picture, InspectorView view);

// Draws the view over `target`, which it fills; `scroll` moves the picture
// (and the legend) up and left by that many panel pixels.
void draw_picture_view(const OverlayTarget& target, const InspectorLayout& layout, const FrameInspection& inspection,
                       InspectorView view, const pc::Picture& picture, PanelSize scroll);

}  // namespace host
