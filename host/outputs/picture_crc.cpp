#include "host/outputs/picture_crc.h"

#if DEMOS_ISAL
#include <isa-l/crc.h>
#else
#include <zlib.h>
#endif

#include <cstddef>

namespace host {

namespace {

// The CRC so far, on over `size` more bytes.
std::uint32_t crc_on(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size) {
#if DEMOS_ISAL
    // Computed with carry-less multiplies, on the widest vectors the CPU has.
    return crc32_gzip_refl(crc, bytes, size);
#else
    return static_cast<std::uint32_t>(crc32(crc, bytes, static_cast<uInt>(size)));
#endif
}

class CrcOfBands final : public pc::PictureBands {
public:
    void band(const std::uint8_t* rgb, int width, int rows) override {
        crc = crc_on(crc, rgb, static_cast<std::size_t>(width) * static_cast<std::size_t>(rows) * 3);
    }
    std::uint32_t crc = 0;
};

}  // namespace

std::uint32_t picture_crc(const pc::Picture& picture) { return crc_on(0, picture.rgb.data(), picture.rgb.size()); }

std::uint32_t scanned_picture_crc(const pc::Vga& vga, std::uint16_t start) {
    if (std::uint32_t folded = 0; vga.scan_out_crc(start, folded)) return folded;
    CrcOfBands crc;
    vga.scan_out_bands(start, crc);
    return crc.crc;
}

}  // namespace host
