/*
 * Lays out and paints a view that is a picture: a scrolled image under a fixed heading, with a
 * colour legend below it for the beam's view. picture_view_size gives the size of the whole view
 * and draw_picture_view paints what the target can hold of it, so both must use the same offsets
 * and gaps. No state is kept here: layout, picture and scroll come in with each call.
 */
#include "host/sdl/probe_picture.h"

#include <algorithm>
#include <string>

namespace host {

namespace {

// The legend's rows: the units in their colours, four to a row, 22 characters each.
constexpr int legend_per_row = 4;
constexpr int legend_column_chars = 22;

// Rounds up, so that a part-filled last row gets its height too: 9 units would make (9 + 3) / 4 =
// 3 rows.
int legend_rows(InspectorView view) {
    if (view != InspectorView::beam) return 0;
    return static_cast<int>((beam_legend().size() + legend_per_row - 1) / legend_per_row);
}

}  // namespace

int picture_x(const InspectorLayout& l) { return l.margin(); }
int picture_y(const InspectorLayout& l) { return l.view_y() + l.line() + 4 * l.scale; }

// The widest of picture, legend and tabs sets the width; at scale 1 the legend takes 4 * 22 * 8 =
// 704 pixels.
PanelSize picture_view_size(const InspectorLayout& l, const pc::Picture& p, InspectorView view) {
    const int legend_w = view == InspectorView::beam ? legend_per_row * legend_column_chars * 8 * l.scale : 0;
    const int tabs_w = l.tab_x(inspector_views.back()) + l.tab_w(inspector_views.back());
    const int w = std::max({p.width * l.scale, legend_w, tabs_w}) + 2 * l.margin();
    const int h = picture_y(l) + p.height * l.scale + 4 * l.scale + legend_rows(view) * l.line() + l.margin();
    return {w, h};
}

void draw_picture_view(const OverlayTarget& t, const InspectorLayout& l, const FrameInspection& in, InspectorView view,
                       const pc::Picture& p, PanelSize scroll) {
    const int s = l.scale;
    fill_box(t, 0, 0, t.width, t.height, t.colour(0x18, 0x18, 0x20));
    // The picture first: the heading and the caption stay over it where it is scrolled up.
    const int x0 = picture_x(l) - scroll.w, y0 = picture_y(l) - scroll.h;
    // Rounded up, so a row partly under the caption is left out whole: at scale 2 a scroll of 5
    // gives (5 + 1) / 2 = 3, and row 3 starts 1 pixel below the caption.
    const int top = std::max(0, (picture_y(l) - y0 + s - 1) / s);  // none of it under the caption
    for (int y = top; y < p.height; ++y) {
        const int ty = y0 + y * s;
        if (ty >= t.height) break;
        const std::uint8_t* row = p.rgb.data() + static_cast<std::size_t>(y) * p.width * 3;
        // Columns cut by an edge stay in the range and the test on tx drops their outer pixels: at
        // scale 2 with x0 = -5, first is 2, whose left pixel falls at -1.
        const int first = std::max(0, -x0 / s), last = std::min(p.width, (t.width - x0 + s - 1) / s);
        for (int dy = 0; dy < s && ty + dy < t.height; ++dy) {
            std::uint32_t* out = t.pixels + static_cast<std::ptrdiff_t>(ty + dy) * t.stride;
            for (int x = first; x < last; ++x) {
                const std::uint32_t c = t.colour(row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
                for (int dx = 0; dx < s; ++dx) {
                    const int tx = x0 + x * s + dx;
                    if (tx >= 0 && tx < t.width) out[tx] = c;
                }
            }
        }
    }
    const int legend_y = y0 + p.height * s + 4 * s;
    const auto legend = beam_legend();
    for (std::size_t i = 0; i < legend.size() && view == InspectorView::beam; ++i) {
        const LegendEntry& e = legend[i];
        const int x = picture_x(l) - scroll.w + static_cast<int>(i % legend_per_row) * legend_column_chars * 8 * s;
        const int y = legend_y + static_cast<int>(i / legend_per_row) * l.line();
        if (y < picture_y(l)) continue;
        draw_text(t, e.unit, x, y, s,
                  t.colour(static_cast<std::uint8_t>(e.colour >> 16), static_cast<std::uint8_t>(e.colour >> 8),
                           static_cast<std::uint8_t>(e.colour)));
    }
    fill_box(t, 0, 0, t.width, picture_y(l), t.colour(0x18, 0x18, 0x20));
    draw_inspector_heading(t, l, in, view);
    draw_text(t, view_caption(in, view), l.margin(), l.view_y(), s, t.colour(0xFF, 0xFF, 0xFF));
}

}  // namespace host
