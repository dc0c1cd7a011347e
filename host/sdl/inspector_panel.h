// The inspector's panel as pixels: a frame's inspection (host/core/
// inspection.h) drawn in the VGA's 8x16 font, the font of the window's
// overlays. The palette as a 16x16 grid of swatches (the entries changed
// since the frame before marked, the chosen one outlined and told in 6-bit
// and 8-bit values), the frame's time split as a bar and in milliseconds,
// the music's place and channels, then the registers by unit, changes
// marked, in columns as tall as the panel.
#pragma once

#include <optional>

#include "host/core/inspection.h"
#include "host/outputs/overlay_drawing.h"

namespace host {

// Where things are in a panel drawn `scale` times the font's size.
struct InspectorLayout {
    int scale = 1;
    int margin() const { return 8 * scale; }
    int line() const { return 16 * scale; }
    int swatch() const { return 12 * scale; }
    // The palette's top left corner.
    int palette_x() const { return margin(); }
    int palette_y() const { return margin() + line() + 4 * scale; }
    // The width of a column of text, and of the first column (the palette's).
    int column_w() const { return 30 * 8 * scale; }
    int height() const { return margin() * 2 + 39 * line(); }
    // The palette entry at (x, y) of the panel, if any.
    std::optional<int> entry_at(int x, int y) const;
    // The panel's width for this inspection's registers.
    int width(const FrameInspection& inspection) const;
};

// Draws the whole panel over `target`, which it fills; `chosen` is the
// palette entry outlined, if any.
void draw_inspector(const OverlayTarget& target, const InspectorLayout& layout, const FrameInspection& inspection,
                    std::optional<int> chosen);

}  // namespace host
