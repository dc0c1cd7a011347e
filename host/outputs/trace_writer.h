// The frame trace: one JSON object a line for every frame shown,
//   {"frame":123,"us":1754982,"mode":"graphics","start":19200,"crc":"1a2b3c4d","dac":"000000...","volume":16}
// crc is the CRC-32 of the frame's RGB pixels, dac the 256 DAC entries as
// 1536 hex digits of their 6-bit red, green and blue; volume only when the
// program reports a master volume.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/outputs/frame_output.h"
#include "host/outputs/output_file.h"
#include "host/outputs/picture_crc.h"
#include "pc/sinks.h"
#include "pc/vga.h"

namespace host {

std::string trace_line(const pc::FrameInfo& info, std::uint32_t crc, const std::array<std::uint8_t, 768>& dac,
                       std::optional<int> volume);
inline std::string trace_line(const pc::FrameInfo& info, const pc::Picture& picture,
                              const std::array<std::uint8_t, 768>& dac, std::optional<int> volume) {
    return trace_line(info, picture_crc(picture), dac, volume);
}

// The DAC's 1536 hex digits, kept: only the entries that changed since the
// last are written again.
class DacDigits {
public:
    DacDigits();
    // The digits of `dac`; `version` equal to the last one's says the
    // entries are too.
    const char* of(const std::array<std::uint8_t, 768>& dac, std::uint64_t version);
    static constexpr std::size_t size = 2 * 768;

private:
    std::optional<std::uint64_t> version_;
    std::array<std::uint8_t, 768> entries_{};  // what the digits show
    std::array<char, size> digits_;
};

class TraceWriter {
public:
    explicit TraceWriter(const std::filesystem::path& file);

    // A frame of the picture version of the frame before keeps its CRC, of
    // its DAC version its DAC's digits.
    void frame(const ShownFrame& frame, std::optional<int> volume);
    void finish();
    bool is_stream() const { return out_.is_stream(); }
    bool replaces_a_file() const { return out_.replaces_a_file(); }

private:
    // The lines are gathered here and go to the file a block of many at a
    // time; to a stream (which keeps what it is sent, finished or not) a
    // line at a time, as before.
    static constexpr std::size_t block = 64 * 1024;
    static constexpr std::size_t longest_line = 2048;
    void send();

    OutputFile out_;
    std::optional<std::uint64_t> crc_version_;
    std::uint32_t crc_ = 0;
    DacDigits dac_;
    std::unique_ptr<char[]> lines_;
    std::size_t used_ = 0;
};

}  // namespace host
