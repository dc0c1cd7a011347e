// The frame trace: one JSON object a line for every frame shown,
//   {"frame":123,"us":1754982,"mode":"graphics","start":19200,"crc":"1a2b3c4d","dac":"000000...","volume":16}
// crc is the CRC-32 of the frame's RGB pixels, dac the 256 DAC entries as
// 1536 hex digits of their 6-bit red, green and blue; volume only when the
// program reports a master volume.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "host/outputs/output_file.h"
#include "pc/sinks.h"
#include "pc/vga.h"

namespace host {

// The CRC-32 of zlib and PNG of the picture's RGB bytes.
std::uint32_t picture_crc(const pc::Picture& picture);

std::string trace_line(const pc::FrameInfo& info, std::uint32_t crc, const std::array<std::uint8_t, 768>& dac,
                       std::optional<int> volume);
inline std::string trace_line(const pc::FrameInfo& info, const pc::Picture& picture,
                              const std::array<std::uint8_t, 768>& dac, std::optional<int> volume) {
    return trace_line(info, picture_crc(picture), dac, volume);
}

class TraceWriter {
public:
    explicit TraceWriter(const std::filesystem::path& file) : out_(file) {}
    // A frame of the picture version of the frame before keeps its CRC.
    void frame(const pc::FrameInfo& info, const pc::Picture& picture, std::uint64_t picture_version,
               const std::array<std::uint8_t, 768>& dac, std::optional<int> volume) {
        if (crc_version_ != picture_version) {
            crc_ = picture_crc(picture);
            crc_version_ = picture_version;
        }
        out_.write(trace_line(info, crc_, dac, volume));
    }
    void finish() { out_.commit(); }
    bool is_stream() const { return out_.is_stream(); }
    bool replaces_a_file() const { return out_.replaces_a_file(); }

private:
    OutputFile out_;
    std::optional<std::uint64_t> crc_version_;
    std::uint32_t crc_ = 0;
};

}  // namespace host
