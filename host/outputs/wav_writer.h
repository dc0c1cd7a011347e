// The sound of a run as a 16-bit PCM WAV file, in virtual time: the samples
// as the machine produced them. Rate and channels come from the first block;
// a WAV file holds one format, so a later change of format is an error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "host/outputs/output_file.h"
#include "pc/sinks.h"

namespace host {

// The most data a WAV file's 32-bit sizes can count.
inline constexpr std::uint64_t wav_max_data_bytes = 0xFFFFFFFFull - 44 + 8;

// A file that fills up (`capacity` bytes of data, the most a WAV file's
// sizes can count) keeps the sound up to there and takes no more, and says
// so in note(); the run goes on. A stream has no end to count and takes
// everything.
class WavWriter {
public:
    explicit WavWriter(const std::filesystem::path& file, std::uint64_t capacity = wav_max_data_bytes);
    void samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved);
    // Writes the header with the final sizes and puts the file in place (a
    // stream keeps the header it started with).
    void finish();
    // What the user should hear of the file (that it filled up), or empty.
    const std::string& note() const { return note_; }
    bool is_stream() const { return out_.is_stream(); }
    bool replaces_a_file() const { return out_.replaces_a_file(); }

private:
    void write_header(std::uint64_t data_bytes);

    OutputFile out_;
    std::optional<pc::AudioFormat> format_;
    std::uint64_t data_bytes_ = 0;
    bool header_written_ = false;
    std::uint64_t capacity_;
    std::string note_;
};

}  // namespace host
