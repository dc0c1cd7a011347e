/*
 * Encodes an RGB picture as PNG through libpng into an OutputFile, which takes its final name only
 * on commit. The write callbacks note the errno of a failed write in a Sink on encode's stack,
 * then raise a libpng error that jumps back into encode. That errno becomes encode's return value,
 * and write_png turns it into an OutputError naming the path.
 */
#include "host/outputs/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "host/outputs/output_file.h"

namespace host {

namespace {

// Where libpng's calls report back: the errno of a failed write. libpng's
// own messages are not printed; the caller says what failed.
struct Sink {
    std::FILE* file;
    int error = 0;
};

extern "C" void write_bytes(png_structp png, png_bytep data, png_size_t size) {
    Sink* sink = static_cast<Sink*>(png_get_io_ptr(png));
    // Cleared first so that a short write which sets no errno is reported as EIO, not as some
    // earlier call's error.
    errno = 0;
    if (std::fwrite(data, 1, size, sink->file) != size) {
        sink->error = errno ? errno : EIO;
        png_error(png, "write");
    }
}

extern "C" void flush_bytes(png_structp png) {
    Sink* sink = static_cast<Sink*>(png_get_io_ptr(png));
    if (std::fflush(sink->file) != 0) {
        sink->error = errno ? errno : EIO;
        png_error(png, "flush");
    }
}

// Must not return to libpng; the jump lands at the setjmp in encode, which frees both structs.
extern "C" void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
extern "C" void on_warning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp; nothing with a destructor lives in the
// frame that setjmp guards. Returns 0 or the errno of the failure.
int encode(std::FILE* f, const pc::Picture& picture) {
    Sink sink{f};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
    if (!png) return ENOMEM;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return ENOMEM;
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(picture.height));
    // Rows are packed RGB triples without padding: at width 640, row 2 starts at byte 2 * 640 * 3
    // = 3840.
    for (int y = 0; y < picture.height; ++y)
        rows[static_cast<std::size_t>(y)] =
            const_cast<png_bytep>(picture.rgb.data()) + std::size_t(y) * picture.width * 3;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return sink.error ? sink.error : EIO;
    }
    png_set_write_fn(png, &sink, write_bytes, flush_bytes);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return 0;
}

}  // namespace

void write_png(const std::filesystem::path& file, const pc::Picture& picture) {
    OutputFile out(file);
    if (const int error = encode(out.stream(), picture)) {
        out.abandon();
        throw OutputError(output_failure(file, error));
    }
    out.commit();
}

}  // namespace host
