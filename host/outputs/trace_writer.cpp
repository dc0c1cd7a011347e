/*
 * Builds each trace line by appending pieces at a moving pointer, with no bounds checks, so every
 * caller provides room for a whole line. TraceWriter::frame reuses the CRC and the DAC digits
 * while their versions stand still, and gathers lines in a buffer that send() empties. finish()
 * must come last, since it sends the remainder and commits the file.
 */
#include "host/outputs/trace_writer.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace host {

namespace {

// Two hex digits of each byte value, as one store.
constexpr std::array<std::array<char, 2>, 256> byte_digits = [] {
    constexpr char hex[] = "0123456789abcdef";
    std::array<std::array<char, 2>, 256> t{};
    for (std::size_t b = 0; b < 256; ++b) t[b] = {hex[b >> 4], hex[b & 0x0F]};
    return t;
}();

char* put(char* d, std::string_view text) {
    std::memcpy(d, text.data(), text.size());
    return d + text.size();
}

template <typename Number>
char* put_number(char* d, Number n) {
    // A 64-bit integer takes at most 20 characters, sign included, so 24 always suffice.
    return std::to_chars(d, d + 24, n).ptr;
}

// The line up to the DAC's digits; at most 160 characters.
char* put_head(char* d, const pc::FrameInfo& info, std::uint32_t crc) {
    d = put(d, "{\"frame\":");
    d = put_number(d, info.number);
    d = put(d, ",\"us\":");
    d = put_number(d, info.time_us);
    d = put(d, info.mode == pc::FrameMode::graphics ? ",\"mode\":\"graphics\",\"start\":"
                                                    : ",\"mode\":\"text\",\"start\":");
    d = put_number(d, unsigned{info.start});
    d = put(d, ",\"crc\":\"");
    // Highest byte first, so 0x1a2b3c4d is written as 1a2b3c4d, leading zeros kept.
    for (int shift = 24; shift >= 0; shift -= 8, d += 2) std::memcpy(d, byte_digits[(crc >> shift) & 0xFF].data(), 2);
    return put(d, "\",\"dac\":\"");
}

// The line after the DAC's digits; at most 32 characters.
char* put_tail(char* d, std::optional<int> volume) {
    d = put(d, "\"");
    if (volume) {
        d = put(d, ",\"volume\":");
        d = put_number(d, *volume);
    }
    return put(d, "}\n");
}

}  // namespace

// The digits must match the zeroed entries_ from the start, because of() skips groups whose bytes
// have not changed.
DacDigits::DacDigits() { digits_.fill('0'); }

const char* DacDigits::of(const std::array<std::uint8_t, 768>& dac, std::uint64_t version) {
    // version_ is empty before the first call, so that call always compares the entries.
    if (version_ == version) return digits_.data();
    version_ = version;
    // Eight entries' bytes at a time: a fade moves some, a palette load all.
    for (std::size_t i = 0; i < dac.size(); i += 8) {
        if (std::memcmp(&dac[i], &entries_[i], 8) == 0) continue;
        std::memcpy(&entries_[i], &dac[i], 8);
        for (std::size_t k = i; k < i + 8; ++k) std::memcpy(&digits_[2 * k], byte_digits[dac[k]].data(), 2);
    }
    return digits_.data();
}

std::string trace_line(const pc::FrameInfo& info, std::uint32_t crc, const std::array<std::uint8_t, 768>& dac,
                       std::optional<int> volume) {
    // At most 160 + 1536 + 32 = 1728 characters are used.
    char line[2048];
    char* d = put_head(line, info, crc);
    for (std::uint8_t b : dac) d = put(d, {byte_digits[b].data(), 2});
    d = put_tail(d, volume);
    return {line, d};
}

// A line is begun only while used_ is below block, so the extra longest_line leaves room for it to
// run past that mark.
TraceWriter::TraceWriter(const std::filesystem::path& file) : out_(file), lines_(new char[block + longest_line]) {}

void TraceWriter::frame(const ShownFrame& f, std::optional<int> volume) {
    if (crc_version_ != f.picture_version()) {
        crc_ = f.picture_crc();
        crc_version_ = f.picture_version();
    }
    char* d = put_head(lines_.get() + used_, f.info, crc_);
    d = put(d, {dac_.of(f.vga.dac(), f.dac_version()), DacDigits::size});
    d = put_tail(d, volume);
    used_ = static_cast<std::size_t>(d - lines_.get());
    if (used_ >= block || out_.is_stream()) send();
}

void TraceWriter::send() {
    const std::size_t n = used_;
    // Reset before the write, so that if it throws, the same lines are not sent again by a later
    // call.
    used_ = 0;
    out_.write(lines_.get(), n);
}

void TraceWriter::finish() {
    if (used_ != 0) send();
    out_.commit();
}

}  // namespace host
