// Renders the intro's assets to PNG files for looking at them: both pictures
// with their palettes, the logos, the page font and every page laid into the
// background's window as the fire text page lays it out. Not part of the
// program. Usage: invite_assets_preview OUTDIR
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "invite/assets/assets.h"

namespace {

namespace assets = invite::assets;

// An RGB canvas stored row by row from the top, three bytes a pixel, that starts out black. set()
// does no bounds check, so callers must keep x and y inside width and height.
struct Image {
    int width, height;
    std::vector<std::uint8_t> rgb;  // 8-bit components
    Image(int w, int h) : width(w), height(h), rgb(w * h * 3, 0) {}
    void set(int x, int y, int r6, int g6, int b6) {  // 6-bit DAC components
        std::uint8_t* p = &rgb[(y * width + x) * 3];
        // Adding 31, half the divisor, rounds to the nearest value: 63 gives 255, and 32 gives
        // 8191 / 63 = 130.
        p[0] = static_cast<std::uint8_t>((r6 * 255 + 31) / 63);
        p[1] = static_cast<std::uint8_t>((g6 * 255 + 31) / 63);
        p[2] = static_cast<std::uint8_t>((b6 * 255 + 31) / 63);
    }
};

// Writes the image enlarged by a whole factor and returns false when the file can't be opened,
// libpng reports an error or closing fails.
bool write_png(const std::string& path, const Image& image, int scale) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // On an error libpng jumps back here with a non-zero value, so this branch handles failures of
    // the png calls below.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, image.width * scale, image.height * scale, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<std::uint8_t> row(image.width * scale * 3);
    for (int y = 0; y < image.height * scale; ++y) {
        // Integer division repeats pixels: at scale 2, output columns 0 and 1 both read source
        // column 0, and rows repeat the same way.
        for (int x = 0; x < image.width * scale; ++x)
            for (int c = 0; c < 3; ++c) row[x * 3 + c] = image.rgb[((y / scale) * image.width + x / scale) * 3 + c];
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered bytes, so a full disk may show only here.
    return std::fclose(file) == 0;
}

Image indexed(std::span<const std::uint8_t> pixels, std::span<const std::uint8_t> palette, int w, int h) {
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Each palette entry takes three bytes, so index 36 reads bytes 108 to 110.
            const int i = pixels[y * w + x];
            image.set(x, y, palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
        }
    return image;
}

// Level 0 means no ink and has no ramp entry, so callers must test for it first.
void grey(Image& image, int x, int y, int level) {  // font level 1..7 in the text grey ramp
    const int g = assets::text_grey_ramp()[level - 1];
    image.set(x, y, g, g, g);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: invite_assets_preview OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    // A failed save is only recorded, so the remaining images are still tried and the exit code
    // reports it at the end.
    const auto save = [&](const std::string& name, const Image& image, int scale) {
        if (!write_png(dir + "/" + name, image, scale)) {
            std::fprintf(stderr, "invite_assets_preview: cannot write %s/%s\n", dir.c_str(), name.c_str());
            ok = false;
        }
    };

    save("scroll_picture.png", indexed(assets::scroll_picture(), assets::scroll_palette(), 320, 240), 2);
    const Image background = indexed(assets::background_picture(), assets::background_palette(), 320, 200);
    save("background_picture.png", background, 2);

    // Logos: the first, the second, and their sum (1 red, 254 blue, 255 white).
    {
        Image image(320, 80);
        const auto logos = assets::logo_images();
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 300; ++x) {
                // The second logo follows the first, 20 * 300 = 6000 bytes in.
                const int a = logos[y * 300 + x], b = logos[6000 + y * 300 + x];
                if (a) image.set(10 + x, 4 + y, 63, 63, 63);
                if (b) image.set(10 + x, 30 + y, 63, 63, 63);
                if (a + b == 1) image.set(10 + x, 56 + y, 63, 20, 10);
                if (a + b == 254) image.set(10 + x, 56 + y, 10, 30, 63);
                if (a + b == 255) image.set(10 + x, 56 + y, 63, 63, 63);
            }
        save("logo_images.png", image, 3);
    }

    // The font: 16 x 16 cells of 10 x 14, glyph code = 16 * row + column.
    {
        Image image(160, 224);
        for (int y = 0; y < 224; ++y)
            for (int x = 0; x < 160; ++x) image.set(x, y, 4, 4, 10);
        const auto font = assets::page_font();
        // Code 255 has no glyph, so the last cell keeps the fill colour.
        for (int c = 0; c < 255; ++c)
            for (int r = 0; r < 12; ++r)
                for (int col = 0; col < 8; ++col) {
                    const int v = font[c * 96 + r * 8 + col];
                    // The 1 leaves a border around each glyph: code 65 is column 1, row 4, so it
                    // starts at x 11, y 57.
                    const int x = (c % 16) * 10 + 1 + col, y = (c / 16) * 14 + 1 + r;
                    if (v) grey(image, x, y, v);
                    else image.set(x, y, 0, 0, 0);
                }
        save("page_font.png", image, 4);
    }

    // Every page in the window, as the page loop shows it after the glow.
    const auto pages = assets::text_pages();
    const auto font = assets::page_font();
    // A page is 12 * 30 = 360 codes, and a zero where a page would start ends the list. The size
    // test must come first to keep the read in bounds.
    for (int p = 0; p * 360 < static_cast<int>(pages.size()) && pages[p * 360] != 0; ++p) {
        Image image = background;
        for (int k = 0; k < 12; ++k)
            for (int m = 0; m < 30; ++m) {
                const int c = pages[p * 360 + 30 * k + m];
                for (int r = 0; r < 12; ++r)
                    for (int col = 0; col < 8; ++col) {
                        const int v = font[c * 96 + r * 8 + col];
                        // Zero pixels are skipped so the background shows through. The text covers
                        // x 72 to 311 and y 32 to 175.
                        if (v) grey(image, 72 + 8 * m + col, 28 + 4 + 12 * k + r, v);
                    }
            }
        char name[32];
        std::snprintf(name, sizeof name, "page_%02d.png", p + 1);
        save(name, image, 2);
    }
    return ok ? 0 : 1;
}
