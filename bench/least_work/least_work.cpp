// The least work of each job the headless runs do, as whole processes to
// time beside the programs (bench/headless_runs.py):
//
//   least_work start             start and exit, with the libraries a
//                                headless run needs loaded (libpng, libxmp,
//                                ISA-L) and nothing else
//   least_work trace N P FILE    N trace lines, P of them of a new picture:
//                                the CRC-32 of a 320x200 RGB frame for each
//                                new picture, and for every frame a line of
//                                the trace's length with its DAC in hex
//   least_work y4m N             N Y4M frames of 640x400 4:4:4 to stdout:
//                                every byte of each frame stored once
//   least_work frames N FILE     N traced frames without the emulation: a
//                                new 320x200 picture of DAC entries each
//                                frame, to RGB through a table of 256, its
//                                CRC-32 and its trace line
//
// The web build makes it for node too, with zlib's CRC-32 as the programs
// have there: NODE_PATH=/usr/share/nodejs cmake --build build-web/cmake
// --target least_work (after scripts/build-web), then
// node build-web/cmake/bench/least_work/least_work.js frames N FILE.
#include <png.h>
#include <xmp.h>
#if DEMOS_ISAL
#include <isa-l/crc.h>
#else
#include <zlib.h>
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

std::uint32_t crc32_of(const std::uint8_t* bytes, std::size_t size) {
#if DEMOS_ISAL
    return crc32_gzip_refl(0, bytes, size);
#else
    return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes, static_cast<uInt>(size)));
#endif
}

int usage() {
    std::fputs("usage: least_work start | trace FRAMES PICTURES FILE | y4m FRAMES | frames FRAMES FILE\n", stderr);
    return 2;
}

// What the programs' start touches of each library: enough to load them.
int start() {
    xmp_context context = xmp_create_context();
    xmp_free_context(context);
    const std::uint8_t byte = 0;
    return (png_access_version_number() != 0 && crc32_of(&byte, 1) != 1) ? 0 : 1;
}

int trace(long frames, long pictures, const char* file) {
    std::FILE* out = std::fopen(file, "w");
    if (!out) return 1;
    std::vector<std::uint8_t> rgb(320 * 200 * 3);
    char dac[768 * 2 + 1];
    for (int i = 0; i < 768 * 2; ++i) dac[i] = "0123456789abcdef"[i % 16];
    dac[768 * 2] = 0;
    std::uint32_t crc = 0;
    long shown = -1;
    for (long f = 0; f < frames; ++f) {
        if (f * pictures / frames != shown) {  // the new pictures, spread evenly
            shown = f * pictures / frames;
            rgb[static_cast<std::size_t>(f) % rgb.size()] ^= 1;
            crc = crc32_of(rgb.data(), rgb.size());
        }
        std::fprintf(out,
                     "{\"frame\":%ld,\"us\":%ld,\"mode\":\"graphics\",\"start\":0,\"crc\":\"%08x\",\"dac\":\"%s\"}\n",
                     f, f * 14268, crc, dac);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}

int y4m(long frames) {
    std::vector<std::uint8_t> bytes(6 + 3 * 640 * 400);
    std::memcpy(bytes.data(), "FRAME\n", 6);
    for (long f = 0; f < frames; ++f) {
        std::memset(bytes.data() + 6, static_cast<int>(f & 0xFF), bytes.size() - 6);  // every byte of the frame, once
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = write(1, bytes.data() + done, bytes.size() - done);
            if (n <= 0) return 1;
            done += static_cast<std::size_t>(n);
        }
    }
    return 0;
}

int frames(long count, const char* file) {
    std::FILE* out = std::fopen(file, "w");
    if (!out) return 1;
    std::vector<std::uint8_t> indices(320 * 200), rgb(320 * 200 * 3);
    std::uint32_t colours[256];
    for (std::uint32_t i = 0; i < 256; ++i) colours[i] = i | (255 - i) << 8 | (i * 7 & 0xFF) << 16;
    char dac[768 * 2 + 1];
    for (int i = 0; i < 768 * 2; ++i) dac[i] = "0123456789abcdef"[i % 16];
    dac[768 * 2] = 0;
    for (long f = 0; f < count; ++f) {
        indices[static_cast<std::size_t>(f) % indices.size()] ^= 1;
        std::uint8_t* d = rgb.data();
        for (std::size_t i = 0; i < indices.size(); i += 4, d += 12) {
            const std::uint32_t c0 = colours[indices[i]], c1 = colours[indices[i + 1]], c2 = colours[indices[i + 2]],
                                c3 = colours[indices[i + 3]];
            const std::uint32_t w0 = c0 | c1 << 24, w1 = c1 >> 8 | c2 << 16, w2 = c2 >> 16 | c3 << 8;
            std::memcpy(d, &w0, 4);
            std::memcpy(d + 4, &w1, 4);
            std::memcpy(d + 8, &w2, 4);
        }
        std::fprintf(out,
                     "{\"frame\":%ld,\"us\":%ld,\"mode\":\"graphics\",\"start\":0,\"crc\":\"%08x\",\"dac\":\"%s\"}\n",
                     f, f * 14268, crc32_of(rgb.data(), rgb.size()), dac);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view job = argc > 1 ? argv[1] : "";
    if (job == "start" && argc == 2) return start();
    if (job == "trace" && argc == 5) return trace(std::atol(argv[2]), std::atol(argv[3]), argv[4]);
    if (job == "y4m" && argc == 3) return y4m(std::atol(argv[2]));
    if (job == "frames" && argc == 4) return frames(std::atol(argv[2]), argv[3]);
    return usage();
}
