/*
 * Writes 16-bit PCM sound as a WAV file whose length is known only at the end. The constructor
 * writes a provisional header to reserve its 44 bytes, samples() appends blocks behind it, and
 * finish() writes the header again with the real format and length before committing. Call
 * finish() last: its rewrite leaves the file position just behind the header.
 */
#include "host/wav_writer.h"

#include <algorithm>
#include <string>
#include <vector>

namespace host {

namespace {

constexpr std::uint32_t header_size = 44;
// The RIFF size field leaves out its own first 8 bytes, so data + 36 must fit in 32 bits: at most
// 4294967259 bytes of data.
constexpr std::uint64_t max_data_bytes = 0xFFFFFFFFull - header_size + 8;

void put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    put16(b, static_cast<std::uint16_t>(v));
    put16(b, static_cast<std::uint16_t>(v >> 16));
}
void put_tag(std::vector<std::uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

std::string describe(const pc::AudioFormat& f) {
    return std::to_string(f.rate) + " Hz, " + std::to_string(f.channels) + " channel" + (f.channels == 1 ? "" : "s");
}

}  // namespace

WavWriter::WavWriter(const std::filesystem::path& file) : out_(file) { write_header(); }

void WavWriter::write_header() {
    // With no samples taken, the header describes a default AudioFormat.
    const pc::AudioFormat f = format_.value_or(pc::AudioFormat{});
    const auto data = static_cast<std::uint32_t>(std::min(data_bytes_, max_data_bytes));
    std::vector<std::uint8_t> h;
    put_tag(h, "RIFF");
    put32(h, data + header_size - 8);
    put_tag(h, "WAVE");
    put_tag(h, "fmt ");
    put32(h, 16);
    put16(h, 1);  // PCM
    put16(h, static_cast<std::uint16_t>(f.channels));
    put32(h, static_cast<std::uint32_t>(f.rate));
    put32(h, static_cast<std::uint32_t>(f.rate * f.channels * 2));
    put16(h, static_cast<std::uint16_t>(f.channels * 2));
    put16(h, 16);
    put_tag(h, "data");
    put32(h, data);
    out_.seek(0);
    out_.write(h.data(), h.size());
}

void WavWriter::samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved) {
    // The first block fixes the format, even an empty one; later blocks must match it.
    if (!format_) format_ = format;
    if (!(*format_ == format))
        throw OutputError(out_.target().string() + ": the sound changed from " + describe(*format_) + " to " + describe(format) +
                          "; a WAV file holds one format");
    if (data_bytes_ + interleaved.size() * 2 > max_data_bytes)
        throw OutputError(out_.target().string() + ": the sound is longer than a WAV file can hold");
    std::vector<std::uint8_t> bytes;
    bytes.reserve(interleaved.size() * 2);
    // The cast keeps the bit pattern: -2 becomes 0xFFFE and goes out as FE FF.
    for (std::int16_t s : interleaved) put16(bytes, static_cast<std::uint16_t>(s));
    out_.write(bytes.data(), bytes.size());
    data_bytes_ += bytes.size();
}

void WavWriter::finish() {
    write_header();
    out_.commit();
}

}  // namespace host
