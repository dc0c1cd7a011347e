#include "host/outputs/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <vector>

#include "host/outputs/output_file.h"

namespace host {

namespace {

// libpng reports errors by longjmp; nothing with a destructor lives in the
// frame that setjmp guards.
bool encode(std::FILE* f, const pc::Picture& picture) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y)
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(picture.rgb.data()) + std::size_t(y) * picture.width * 3;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

void write_png(const std::filesystem::path& file, const pc::Picture& picture) {
    OutputFile out(file);
    if (!encode(out.stream(), picture)) {
        out.abandon();
        throw OutputError(output_failure(file, EIO));
    }
    out.commit();
}

}  // namespace host
