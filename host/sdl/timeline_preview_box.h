// The timeline's preview in the window: over the picture, just above the
// bar's band (below it when the band is at the top) and centred on the pointer (kept inside the picture), a box
// with the small picture of the moment under the pointer enlarged by the
// sharp scaler (at 4:3, or square pixels) and the pointer's time under it;
// past the furthest frame, the time and words that the run has not been
// there. The picture is a quarter of the window's picture wide (at least
// 80 pixels), smaller when the window is too short for it.
#pragma once

#include <cstdint>

#include "host/core/timeline_previews.h"
#include "host/outputs/sharp_scale.h"
#include "host/sdl/window.h"

namespace host {

// Where the box and its picture lie over a `width` x `height` picture for
// the pointer at `pointer_x`, beside the bar's `band`;
// `picture` is empty past the furthest frame, `box` too when nothing fits.
struct TimelinePreviewPlace {
    Rect box, picture;
    int text_x = 0, text_y = 0;
};
TimelinePreviewPlace timeline_preview_place(const PreviewShown& shown, int width, int height, const Rect& band,
                                            int pointer_x, bool square_pixels);

// Draws it over the `width` x `height` pixels at `pixels` (rows `stride` apart).
void draw_timeline_preview(const PreviewShown& shown, PixelLayout layout, int width, int height, std::uint32_t* pixels,
                           int stride, const Rect& band, int pointer_x, bool square_pixels, SharpScaler& scaler);

}  // namespace host
