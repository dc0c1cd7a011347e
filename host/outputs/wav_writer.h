// The sound of a run as a 16-bit PCM WAV file, in virtual time: the samples
// as the machine produced them. Rate and channels come from the first block;
// a WAV file holds one format, so a later change of format is an error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "host/outputs/output_file.h"
#include "pc/sinks.h"

namespace host {

class WavWriter {
public:
    explicit WavWriter(const std::filesystem::path& file);
    void samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved);
    // Writes the header with the final sizes and puts the file in place (a
    // stream keeps the header it started with).
    void finish();

private:
    void write_header(std::uint64_t data_bytes);

    OutputFile out_;
    std::optional<pc::AudioFormat> format_;
    std::uint64_t data_bytes_ = 0;
    bool header_written_ = false;
};

}  // namespace host
