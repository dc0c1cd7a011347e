// What the window's overlays (the notice, the timeline's bar) and the
// contact sheet's captions are drawn with, over the enlarged picture and
// never into the frame: a darkened band, filled boxes, and lines of text in
// the VGA's 8x16 font.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/outputs/sharp_scale.h"

namespace host {

// Pixels `width` x `height`, rows `stride` pixels apart, in `layout`.
struct OverlayTarget {
    PixelLayout layout;
    int width = 0, height = 0;
    std::uint32_t* pixels = nullptr;
    int stride = 0;

    std::uint32_t colour(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
        return (std::uint32_t{r} << layout.red_shift) | (std::uint32_t{g} << layout.green_shift) |
               (std::uint32_t{b} << layout.blue_shift) | layout.alpha_mask;
    }
};

// The font's size: twice its own in a window wide enough for it.
inline int overlay_text_scale(int width) { return width >= 1200 ? 2 : 1; }
inline constexpr int overlay_glyph_width = 8;

// The text as code page 437 bytes: ASCII as it is, any other character one '?'.
std::string overlay_ascii(std::string_view text);
// Rows `top` to `bottom` (not included) at a quarter of their brightness.
void darken_rows(const OverlayTarget& target, int top, int bottom);
// A box, clipped to the target.
void fill_box(const OverlayTarget& target, int x, int y, int w, int h, std::uint32_t colour);
// `text` (code page 437 bytes) from (x, y), glyphs `scale` times the font's size.
void draw_text(const OverlayTarget& target, std::string_view text, int x, int y, int scale, std::uint32_t colour);
// The same at half height, for small pictures: each row of a glyph two
// rows of the font at once, so that no stroke is lost.
inline constexpr int overlay_short_glyph_rows = 8;
void draw_short_text(const OverlayTarget& target, std::string_view text, int x, int y, std::uint32_t colour);

}  // namespace host
