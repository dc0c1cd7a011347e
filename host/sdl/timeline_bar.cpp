/*
 * Lays out, draws and hit-tests the seek bar. One function works out the geometry from the
 * picture's size and the timeline's label, and both drawing and pointer lookup call it afresh, so
 * a click matches what is drawn only when both get the same size, over_text and timeline state. A
 * band of height 0 means there is no bar, and callers have to test for it.
 */
#include "host/sdl/timeline_bar.h"

#include <string>

#include "host/outputs/overlay_drawing.h"
#include "pc/vga_font.h"

namespace host {

namespace {

// The label's items on lines of at most `fits` characters, two spaces
// apart; an item longer than a line alone is cut.
std::vector<std::string> label_lines(const std::vector<std::string>& items, std::size_t fits) {
    // Lines fill greedily in the given order. With fits = 20, items of 8, 9 and 5 characters give
    // one line of 8 + 2 + 9 = 19, then a line of 5, because 19 + 2 + 5 = 26 is too long.
    std::vector<std::string> lines;
    for (std::string item : items) {
        if (item.size() > fits) item.resize(fits);
        if (!lines.empty() && lines.back().size() + 2 + item.size() <= fits) lines.back() += "  " + item;
        else lines.push_back(std::move(item));
    }
    return lines;
}

}  // namespace

TimelineBarPlace timeline_bar_place(const Timeline& timeline, int width, int height, bool over_text) {
    TimelineBarPlace place;
    place.short_text = width < 640;
    const int scale = overlay_text_scale(width);
    const int margin = place.short_text ? 3 : 6;  // around the label and the track, inside the band
    const int text_h = place.short_text ? overlay_short_glyph_rows : pc::glyph_rows * scale;
    const int line_gap = place.short_text ? 2 : 3;
    const int track_h = (place.short_text ? 4 : 6) * scale;
    // Leaving here keeps the width in the next division positive; a negative one would become a
    // huge count when cast to size_t.
    if (width < 2 * margin + 2 * overlay_glyph_width) return {};
    const auto fits = static_cast<std::size_t>((width - 2 * margin) / (overlay_glyph_width * scale));
    std::vector<std::string> items;
    // label_lines counts each byte as one glyph, so the text is converted before it is measured.
    for (const std::string& item : timeline.label_items()) items.push_back(overlay_ascii(item));
    place.lines = label_lines(items, fits);
    const int lines = static_cast<int>(place.lines.size());
    const int band_h = margin + lines * text_h + (lines - 1) * line_gap + margin + track_h + margin;
    // The bar may cover at most a quarter of the height: a 60-pixel band needs a picture of 240
    // rows.
    if (height < 4 * band_h) return {};
    place.band = {0, over_text ? 0 : height - band_h, width, band_h};
    for (int i = 0; i < lines; ++i) place.line_ys.push_back(place.band.y + margin + i * (text_h + line_gap));
    place.track = {margin, place.band.y + band_h - margin - track_h, width - 2 * margin, track_h};
    return place;
}

void draw_timeline_bar(const Timeline& timeline, PixelLayout layout, int width, int height, std::uint32_t* pixels,
                       int stride, bool over_text) {
    const TimelineBarPlace place = timeline_bar_place(timeline, width, height, over_text);
    if (place.band.h == 0) return;
    const OverlayTarget target{layout, width, height, pixels, stride};
    const int scale = overlay_text_scale(width);
    darken_rows(target, place.band.y, place.band.y + place.band.h);

    const std::uint32_t white = target.colour(0xFF, 0xFF, 0xFF);
    for (std::size_t i = 0; i < place.lines.size(); ++i) {
        const int x = place.track.x, y = place.line_ys[i];
        if (place.short_text) draw_short_text(target, place.lines[i], x, y, white);
        else draw_text(target, place.lines[i], x, y, scale, white);
    }

    const Rect& track = place.track;
    const int reach = place.short_text ? 1 : 2;  // how far ticks and the mark stand out of the track
    fill_box(target, track.x, track.y, track.w, track.h, target.colour(0x50, 0x50, 0x50));
    const int reached = timeline.x_of(timeline.furthest(), track.w);
    // The furthest position is an offset from the track's left end, so one is added to include
    // that pixel itself; at offset 0 the lighter part is still one pixel wide.
    fill_box(target, track.x, track.y, reached + 1, track.h, target.colour(0x90, 0x90, 0x90));
    // Ticks come after both track fills, which would otherwise hide them, and before the mark,
    // which covers a tick at the same place. At scale 1 with full-size text the track is 6 tall, a
    // tick 10 and the mark 12.
    for (const int x : timeline.chapter_xs(track.w))
        fill_box(target, track.x + x, track.y - reach * scale, scale, track.h + 2 * reach * scale,
                 target.colour(0xFF, 0xC8, 0x40));
    // The frame shown: a mark a little taller than the track.
    const int mark_w = 3 * scale;
    fill_box(target, track.x + timeline.shown_x(track.w) - mark_w / 2, track.y - (reach + 1) * scale, mark_w,
             track.h + 2 * (reach + 1) * scale, white);
}

std::optional<std::uint64_t> timeline_bar_frame(const Timeline& timeline, int width, int height, int x, int y,
                                                bool over_text) {
    const TimelineBarPlace place = timeline_bar_place(timeline, width, height, over_text);
    const Rect& band = place.band;
    if (band.h == 0 || x < 0 || x >= width || y < band.y || y >= band.y + band.h) return std::nullopt;
    // The whole band counts, label and side margins included, so the offset can lie outside the
    // track: x = 0 with a margin of 6 passes -6, and frame_at has to accept that.
    return timeline.frame_at(x - place.track.x, place.track.w);
}

}  // namespace host
