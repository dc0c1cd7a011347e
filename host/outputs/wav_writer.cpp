/*
 * Turns blocks of interleaved 16-bit samples into a WAV file or stream behind a 44-byte header.
 * For a file, the constructor writes a provisional header, samples() appends data and counts it in
 * data_bytes_, and finish() writes the header again with the real sizes before it commits. For a
 * stream, the header waits for the first block. That block fixes format_ for the whole run, and a
 * filled note_ marks a file as full.
 */
#include "host/outputs/wav_writer.h"

#include <cstdio>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

namespace host {

namespace {

constexpr std::uint32_t header_size = 44;
constexpr std::uint64_t max_data_bytes = wav_max_data_bytes;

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

// A file gets its header now and again with the sizes at the end. A stream
// cannot go back: its header comes with the first samples (which give the
// format) and says "as long as a WAV file can be", as streamed WAV does.
WavWriter::WavWriter(const std::filesystem::path& file, std::uint64_t capacity) : out_(file), capacity_(capacity) {
    if (!out_.is_stream()) write_header(data_bytes_);
}

void WavWriter::write_header(std::uint64_t data_bytes) {
    // The format is still unset when a file is opened or a stream ends without samples; the
    // defaults fill the fields then.
    const pc::AudioFormat f = format_.value_or(pc::AudioFormat{});
    const auto data = static_cast<std::uint32_t>(std::min(data_bytes, max_data_bytes));
    std::vector<std::uint8_t> h;
    put_tag(h, "RIFF");
    // The RIFF size leaves out its own tag and size field, so it is data + 36. At the clamp above,
    // 4294967259 bytes of data, that comes to exactly 0xFFFFFFFF and does not wrap.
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
    // The header's length is fixed, so the second writing covers the first and leaves the samples
    // behind it alone.
    if (!out_.is_stream()) out_.seek(0);
    out_.write(h.data(), h.size());
    header_written_ = true;
}

void WavWriter::samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved) {
    if (!format_) format_ = format;
    if (!(*format_ == format))
        throw OutputError(out_.target().string() + ": the sound changed from " + describe(*format_) + " to " +
                          describe(format) + "; a WAV file holds one format");
    if (!note_.empty()) return;  // full
    if (!out_.is_stream() && data_bytes_ + interleaved.size() * 2 > capacity_) {
        // What still fits, in whole sample frames.
        const std::size_t frame_values = static_cast<std::size_t>(std::max(format.channels, 1));
        // Dividing before multiplying drops a partial frame: 10 bytes left in stereo give 10 / 2 /
        // 2 * 2 = 4 values, 8 bytes.
        const std::size_t fit = (capacity_ - data_bytes_) / 2 / frame_values * frame_values;
        interleaved = interleaved.first(fit);
        const double seconds =
            static_cast<double>(data_bytes_ + fit * 2) / (2.0 * format.rate * static_cast<double>(frame_values));
        char held[32];
        std::snprintf(held, sizeof held, "%.1f", seconds);
        note_ = out_.target().string() + ": the sound is longer than a WAV file can hold; it has the first " + held +
                " seconds";
    }
    if (out_.is_stream() && !header_written_) write_header(max_data_bytes);
    const std::size_t size = interleaved.size() * 2;
    if constexpr (std::endian::native == std::endian::little) {
        // WAV's samples are little-endian 16-bit: the block as it is.
        out_.write(interleaved.data(), size);
    } else {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(size);
        for (std::int16_t s : interleaved) put16(bytes, static_cast<std::uint16_t>(s));
        out_.write(bytes.data(), bytes.size());
    }
    data_bytes_ += size;
}

void WavWriter::finish() {
    // A stream that got no samples still gets a header here, with a data size of zero.
    if (!out_.is_stream() || !header_written_) write_header(data_bytes_);
    out_.commit();
}

}  // namespace host
