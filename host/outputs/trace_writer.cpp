/*
 * Makes the text of one trace line and the checksum in it. The checksum is computed apart from the
 * line so that a caller can keep it while the picture stays the same; both library branches give
 * the same CRC-32.
 */
#include "host/outputs/trace_writer.h"

#if DEMOS_ISAL
#include <isa-l/crc.h>
#else
#include <zlib.h>
#endif

#include <cstdio>

namespace host {

std::uint32_t picture_crc(const pc::Picture& picture) {
#if DEMOS_ISAL
    // Computed with carry-less multiplies, on the widest vectors the CPU has.
    return crc32_gzip_refl(0, picture.rgb.data(), picture.rgb.size());
#else
    return static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), picture.rgb.data(), static_cast<uInt>(picture.rgb.size())));
#endif
}

std::string trace_line(const pc::FrameInfo& info, std::uint32_t crc, const std::array<std::uint8_t, 768>& dac,
                       std::optional<int> volume) {
    static constexpr char hex[] = "0123456789abcdef";
    char head[160];
    std::snprintf(head, sizeof head,
                  "{\"frame\":%llu,\"us\":%llu,\"mode\":\"%s\",\"start\":%u,\"crc\":\"%08lx\",\"dac\":\"",
                  static_cast<unsigned long long>(info.number), static_cast<unsigned long long>(info.time_us),
                  info.mode == pc::FrameMode::graphics ? "graphics" : "text", unsigned{info.start},
                  static_cast<unsigned long>(crc));
    // Two digits a byte, high half first: a DAC value of 63 (0x3F) becomes "3f". The array has no
    // terminating zero, so it is appended by its length.
    char digits[2 * 768];
    for (std::size_t i = 0; i < dac.size(); ++i) {
        digits[2 * i] = hex[(dac[i] >> 4) & 0x0F];
        digits[2 * i + 1] = hex[dac[i] & 0x0F];
    }
    std::string line;
    line.reserve(sizeof head + sizeof digits + 32);
    line += head;
    line.append(digits, sizeof digits);
    line += '"';
    if (volume) line += ",\"volume\":" + std::to_string(*volume);
    line += "}\n";
    return line;
}

}  // namespace host
