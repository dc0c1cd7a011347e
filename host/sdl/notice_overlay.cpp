#include "host/sdl/notice_overlay.h"

#include <algorithm>
#include <string>

#include "pc/vga_font.h"

namespace host {

namespace {

constexpr int glyph_width = 8;
constexpr int margin = 6;  // around the text, inside the band

// The text as code page 437 bytes: ASCII as it is, any other character one '?'.
std::string ascii_of(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) out += b >= 0x20 ? c : '?';
        else if ((b & 0xC0) != 0x80) out += '?';  // a UTF-8 lead byte; continuation bytes add nothing
    }
    return out;
}

}  // namespace

void draw_notice(std::string_view text, PixelLayout layout, int width, int height, std::uint32_t* pixels, int stride) {
    // Twice the font's size in a window wide enough for it.
    const int scale = width >= 1200 ? 2 : 1;
    const int cell_w = glyph_width * scale, cell_h = pc::glyph_rows * scale;
    const int band_h = cell_h + 2 * margin;
    if (width < cell_w + 2 * margin || height < band_h) return;
    std::string line = ascii_of(text);
    const std::size_t fits = static_cast<std::size_t>((width - 2 * margin) / cell_w);
    if (line.size() > fits) line = "..." + line.substr(line.size() - (fits - std::min<std::size_t>(fits, 3)));
    if (line.size() > fits) line.resize(fits);

    const std::uint32_t white =
        (0xFFu << layout.red_shift) | (0xFFu << layout.green_shift) | (0xFFu << layout.blue_shift) | layout.alpha_mask;
    // The band: the picture under it at a quarter of its brightness.
    const std::uint32_t keep =
        (0x3Fu << layout.red_shift) | (0x3Fu << layout.green_shift) | (0x3Fu << layout.blue_shift);
    for (int y = height - band_h; y < height; ++y) {
        std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) row[x] = ((row[x] >> 2) & keep) | layout.alpha_mask;
    }
    const int top = height - band_h + margin;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto& glyph = pc::code_page_437_font[static_cast<unsigned char>(line[i])];
        const int left = margin + static_cast<int>(i) * cell_w;
        for (int gy = 0; gy < cell_h; ++gy) {
            const std::uint8_t bits = glyph[static_cast<std::size_t>(gy / scale)];
            std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(top + gy) * stride + left;
            for (int gx = 0; gx < cell_w; ++gx)
                if (bits & (0x80 >> (gx / scale))) row[gx] = white;
        }
    }
}

}  // namespace host
