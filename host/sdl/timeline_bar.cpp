#include "host/sdl/timeline_bar.h"

#include <string>

#include "host/outputs/overlay_drawing.h"
#include "pc/vga_font.h"

namespace host {

namespace {

constexpr int margin = 6;  // around the label and the track, inside the band

}  // namespace

TimelineBarPlace timeline_bar_place(int width, int height) {
    const int scale = overlay_text_scale(width);
    const int text_h = pc::glyph_rows * scale, track_h = 6 * scale;
    const int band_h = margin + text_h + margin + track_h + margin;
    if (width < 2 * margin + 2 || height < 2 * band_h) return {};
    const Rect band{0, height - band_h, width, band_h};
    return {band, {margin, band.y + margin + text_h + margin, width - 2 * margin, track_h}};
}

void draw_timeline_bar(const Timeline& timeline, PixelLayout layout, int width, int height, std::uint32_t* pixels,
                       int stride) {
    const TimelineBarPlace place = timeline_bar_place(width, height);
    if (place.band.h == 0) return;
    const OverlayTarget target{layout, width, height, pixels, stride};
    const int scale = overlay_text_scale(width);
    darken_rows(target, place.band.y, place.band.y + place.band.h);

    // The label keeps its start (the time) when the width cuts it short.
    std::string label = overlay_ascii(timeline.label());
    const auto fits = static_cast<std::size_t>(std::max(0, width - 2 * margin) / (overlay_glyph_width * scale));
    if (label.size() > fits) label.resize(fits);
    draw_text(target, label, margin, place.band.y + margin, scale, target.colour(0xFF, 0xFF, 0xFF));

    const Rect& track = place.track;
    fill_box(target, track.x, track.y, track.w, track.h, target.colour(0x50, 0x50, 0x50));
    const int reached = timeline.x_of(timeline.furthest(), track.w);
    fill_box(target, track.x, track.y, reached + 1, track.h, target.colour(0x90, 0x90, 0x90));
    for (const int x : timeline.chapter_xs(track.w))
        fill_box(target, track.x + x, track.y - 2 * scale, scale, track.h + 4 * scale, target.colour(0xFF, 0xC8, 0x40));
    // The frame shown: a mark a little taller than the track.
    const int mark_w = 3 * scale;
    fill_box(target, track.x + timeline.shown_x(track.w) - mark_w / 2, track.y - 3 * scale, mark_w, track.h + 6 * scale,
             target.colour(0xFF, 0xFF, 0xFF));
}

std::optional<std::uint64_t> timeline_bar_frame(const Timeline& timeline, int width, int height, int x, int y) {
    const TimelineBarPlace place = timeline_bar_place(width, height);
    const Rect& band = place.band;
    if (band.h == 0 || x < 0 || x >= width || y < band.y || y >= band.y + band.h) return std::nullopt;
    return timeline.frame_at(x - place.track.x, place.track.w);
}

}  // namespace host
