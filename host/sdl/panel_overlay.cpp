/*
 * Paints lines of text from the top of a pixel buffer down, on rows darkened just as far as the
 * text reaches. Lines that do not fit the height are dropped from the end, and long ones lose
 * their end.
 */
#include "host/sdl/panel_overlay.h"

#include "host/outputs/overlay_drawing.h"
#include "pc/vga_font.h"

namespace host {

void draw_panel(const std::vector<std::string>& lines, PixelLayout layout, int width, int height, std::uint32_t* pixels,
                int stride) {
    const bool short_text = width < 640;
    const int scale = overlay_text_scale(width);
    const int margin = short_text ? 3 : 8;
    const int line_h = short_text ? overlay_short_glyph_rows + 1 : pc::glyph_rows * scale + 2;
    const int fits_lines = (height - 2 * margin) / line_h;
    // Too low for one line, or lower than the two margins (a negative count): nothing is darkened
    // either.
    if (fits_lines <= 0) return;
    const int shown = std::min(static_cast<int>(lines.size()), fits_lines);
    // Held at zero before the cast, since a negative width would turn into a huge count and no
    // line would be cut.
    const auto fits = static_cast<std::size_t>(std::max(0, width - 2 * margin) / (overlay_glyph_width * scale));
    const OverlayTarget target{layout, width, height, pixels, stride};
    darken_rows(target, 0, 2 * margin + shown * line_h);
    const std::uint32_t white = target.colour(0xFF, 0xFF, 0xFF);
    for (int i = 0; i < shown; ++i) {
        std::string line = overlay_ascii(lines[static_cast<std::size_t>(i)]);
        if (line.size() > fits) line.resize(fits);
        const int y = margin + i * line_h;
        if (short_text) draw_short_text(target, line, margin, y, white);
        else draw_text(target, line, margin, y, scale, white);
    }
}

}  // namespace host
