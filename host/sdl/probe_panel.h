// The inspector's panel as pixels: a frame's inspection (host/core/
// frame_probe.h) drawn in the VGA's 8x16 font, the font of the window's
// overlays. Under the frame's number a row of tabs, one a view
// (host/core/probe_views.h). The palette's view: the palette as a 16x16
// grid of swatches (the entries changed since the frame before marked, the
// chosen one outlined and told in 6-bit and 8-bit values), the frame's time
// split as a bar and in milliseconds, the music's place and channels, then
// the registers by unit, changes marked, in columns as tall as the panel.
// A plane's view and the beam's: the picture (host/sdl/probe_picture.h).
#pragma once

#include <optional>

#include "host/core/frame_probe.h"
#include "host/core/probe_views.h"
#include "host/outputs/overlay_drawing.h"
#include "pc/vga.h"

namespace host {

// Where things are in a panel drawn `scale` times the font's size.
struct InspectorLayout {
    int scale = 1;
    int margin() const { return 8 * scale; }
    int line() const { return 16 * scale; }
    int swatch() const { return 12 * scale; }
    // The row of tabs, and the top of the view under it.
    int tabs_y() const { return margin() + line() + 4 * scale; }
    int tab_h() const { return line() + 4 * scale; }
    int view_y() const { return tabs_y() + tab_h() + 4 * scale; }
    // A tab's left edge and width.
    int tab_x(InspectorView view) const;
    int tab_w(InspectorView view) const;
    // The palette's top left corner.
    int palette_x() const { return margin(); }
    int palette_y() const { return view_y(); }
    // The width of a column of text, and of the first column (the palette's).
    int column_w() const { return 30 * 8 * scale; }
    // The palette's view.
    int height() const { return view_y() + 39 * line() + margin(); }
    // The palette entry at (x, y) of the panel, if any.
    std::optional<int> entry_at(int x, int y) const;
    // The tab at (x, y), if any.
    std::optional<InspectorView> tab_at(int x, int y) const;
    // The palette view's width for this inspection's registers.
    int width(const FrameInspection& inspection) const;
};

// Draws the frame's number, the tabs (`view` the one chosen) and the
// palette's view over `target`, which it fills; `chosen` is the palette
// entry outlined, if any.
void draw_inspector(const OverlayTarget& target, const InspectorLayout& layout, const FrameInspection& inspection,
                    InspectorView view, std::optional<int> chosen);
// The frame's number and the tabs alone, over a filled `target`.
void draw_inspector_heading(const OverlayTarget& target, const InspectorLayout& layout,
                            const FrameInspection& inspection, InspectorView view);

}  // namespace host
