/*
 * Places and draws the box beside the timeline's bar: a small picture with a line of text, or the
 * text alone when there is no picture. The geometry is settled first, and an empty box tells the
 * drawing to stop; otherwise frame, background, picture and text are painted in that order, each
 * over the last. Measuring and drawing take their text from the same helper, so the two widths
 * agree.
 */
#include "host/sdl/timeline_preview_box.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "host/outputs/overlay_drawing.h"
#include "pc/vga_font.h"

namespace host {

namespace {

std::string preview_text(const PreviewShown& shown) {
    return shown.picture ? shown.time : shown.time + "  " + preview_not_reached;
}

}  // namespace

TimelinePreviewPlace timeline_preview_place(const PreviewShown& shown, int width, int height, const Rect& band,
                                            int pointer_x, bool square_pixels) {
    TimelinePreviewPlace place;
    const int s = overlay_text_scale(width);
    const int border = s, pad = 2 * s, gap = 4 * s, text_h = pc::glyph_rows * s;
    const int text_w = static_cast<int>(preview_text(shown).size()) * overlay_glyph_width * s;
    // Above a band at the foot of the picture, below one at its top.
    const bool below = band.y <= 0;
    const int space = below ? height - (band.y + band.h) : std::min(band.y, height);
    // The height left for the picture once everything else in the box has its share; below zero,
    // not even the text fits.
    const int room = space - gap - 2 * border - 2 * pad - text_h;
    int pw = 0, ph = 0;
    if (shown.picture) {
        // 80x50 shown at 4:3: 5:8 of its width tall, 1.2 times that for tall pixels.
        const double tall = (square_pixels ? 1.0 : 1.2) * TimelinePreviews::height / TimelinePreviews::width;
        // A quarter of the width, rounded down to an even number: 1286 gives 321, then 320.
        pw = std::max(TimelinePreviews::width, width / 4 / 2 * 2);
        ph = static_cast<int>(std::lround(pw * tall));
        // When height is short it decides the size and the width follows, keeping the shape: at
        // 4:3, a room of 150 gives a picture 200 wide.
        if (ph > room) {
            ph = room;
            pw = static_cast<int>(std::lround(ph / tall));
        }
        // This also catches a negative room, since the width worked out from it is negative too.
        if (pw < TimelinePreviews::width / 2 || pw + 2 * border > width) return place;
    } else if (room < 0) {
        return place;
    }
    const int inner_w = std::max(pw, text_w + 2 * pad);
    const int w = inner_w + 2 * border, h = 2 * border + ph + 2 * pad + text_h;
    if (w > width) return place;
    // std::clamp needs its upper bound to be no less than its lower one, which the check of w
    // against width ensures.
    const int x = std::clamp(pointer_x - w / 2, 0, width - w), y = below ? band.y + band.h + gap : band.y - gap - h;
    place.box = {x, y, w, h};
    if (shown.picture) place.picture = {x + border + (inner_w - pw) / 2, y + border, pw, ph};
    place.text_x = x + border + (inner_w - text_w) / 2;
    place.text_y = y + border + ph + pad;
    return place;
}

void draw_timeline_preview(const PreviewShown& shown, PixelLayout layout, int width, int height, std::uint32_t* pixels,
                           int stride, const Rect& band, int pointer_x, bool square_pixels, SharpScaler& scaler) {
    const TimelinePreviewPlace place = timeline_preview_place(shown, width, height, band, pointer_x, square_pixels);
    const Rect& box = place.box;
    if (box.w == 0) return;
    const OverlayTarget target{layout, width, height, pixels, stride};
    const int s = overlay_text_scale(width);
    fill_box(target, box.x, box.y, box.w, box.h, target.colour(0xC0, 0xC0, 0xC0));
    // The inset has to equal the border used in timeline_preview_place, or the frame and the
    // picture would no longer meet.
    fill_box(target, box.x + s, box.y + s, box.w - 2 * s, box.h - 2 * s, target.colour(0x18, 0x18, 0x18));
    // The scaler does not clip: it writes p.w x p.h pixels from this corner, relying on the place
    // lying inside the target.
    if (const Rect& p = place.picture; p.w > 0 && shown.picture)
        scaler.scale(shown.picture->picture, layout, p.w, p.h, pixels + static_cast<std::ptrdiff_t>(p.y) * stride + p.x,
                     stride);
    draw_text(target, preview_text(shown), place.text_x, place.text_y, s, target.colour(0xFF, 0xFF, 0xFF));
}

}  // namespace host
