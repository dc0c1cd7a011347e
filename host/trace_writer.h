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

#include "host/output_file.h"
#include "pc/sinks.h"
#include "pc/vga.h"

namespace host {

std::string trace_line(const pc::FrameInfo& info, const pc::Picture& picture, const std::array<std::uint8_t, 768>& dac,
                       std::optional<int> volume);

class TraceWriter {
public:
    explicit TraceWriter(const std::filesystem::path& file) : out_(file) {}
    void frame(const pc::FrameInfo& info, const pc::Picture& picture, const std::array<std::uint8_t, 768>& dac,
               std::optional<int> volume) {
        out_.write(trace_line(info, picture, dac, volume));
    }
    void finish() { out_.commit(); }

private:
    OutputFile out_;
};

}  // namespace host
