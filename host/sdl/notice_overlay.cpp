/*
 * Paints one line of text on a darkened band along the bottom edge of a pixel buffer, shortened at
 * its start to fit the width, and leaves the buffer untouched when not even one glyph and its
 * margins fit.
 */
#include "host/sdl/notice_overlay.h"

#include <algorithm>
#include <string>

#include "host/outputs/overlay_drawing.h"
#include "pc/vga_font.h"

namespace host {

namespace {

constexpr int margin = 6;  // around the text, inside the band

}  // namespace

void draw_notice(std::string_view text, PixelLayout layout, int width, int height, std::uint32_t* pixels, int stride) {
    const int scale = overlay_text_scale(width);
    const int cell_w = overlay_glyph_width * scale, cell_h = pc::glyph_rows * scale;
    const int band_h = cell_h + 2 * margin;
    if (width < cell_w + 2 * margin || height < band_h) return;
    std::string line = overlay_ascii(text);
    const std::size_t fits = static_cast<std::size_t>((width - 2 * margin) / cell_w);
    // With fits 10 and 15 characters, the last 7 stay behind the three dots.
    if (line.size() > fits) line = "..." + line.substr(line.size() - (fits - std::min<std::size_t>(fits, 3)));
    // With fits 2 nothing of the text stays, and the dots themselves are cut to two.
    if (line.size() > fits) line.resize(fits);

    const OverlayTarget target{layout, width, height, pixels, stride};
    darken_rows(target, height - band_h, height);
    draw_text(target, line, margin, height - band_h + margin, scale, target.colour(0xFF, 0xFF, 0xFF));
}

}  // namespace host
