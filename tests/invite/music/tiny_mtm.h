// A tiny MultiTracker module for the tests, written byte by byte: one or two
// looping square-wave samples and one pattern whose first rows start notes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace music_test {

struct TinyNote {
    int channel = 0;
    int row = 0;
    std::uint8_t note = 0;        // 1..63
    std::uint8_t instrument = 0;  // 1..63
};

struct TinyModule {
    int channels = 2;
    std::vector<std::uint8_t> pan = {0, 15};  // per channel, 0 left .. 15 right
    int samples = 1;
    int sample_length = 1000;
    std::vector<TinyNote> notes = {{0, 0, 37, 1}};
};

inline void put16(std::vector<std::uint8_t>& b, std::size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// Header at 0, sample records at 66, order list, one track per channel that
// has notes, one pattern, a 40-byte comment, then the sample data.
inline std::vector<std::uint8_t> tiny_mtm(const TinyModule& m = {}) {
    const int tracks = m.channels;
    const std::size_t samples_at = 66;
    const std::size_t orders_at = samples_at + 37 * m.samples;
    const std::size_t tracks_at = orders_at + 128;
    const std::size_t patterns_at = tracks_at + 192 * tracks;
    const std::size_t comment_at = patterns_at + 64;
    const std::size_t data_at = comment_at + 40;
    std::vector<std::uint8_t> b = {'M', 'T', 'M', 0x10};
    b.resize(data_at + std::size_t(m.samples) * m.sample_length, 0);
    const std::string title = "Tiny test tune";
    std::copy(title.begin(), title.end(), b.begin() + 4);
    put16(b, 24, tracks);
    b[26] = 0;  // last pattern
    b[27] = 0;  // last order
    put16(b, 28, 40);
    b[30] = static_cast<std::uint8_t>(m.samples);
    b[31] = 0;
    b[32] = 64;
    b[33] = static_cast<std::uint8_t>(m.channels);
    for (int c = 0; c < 32; ++c) b[34 + c] = c < static_cast<int>(m.pan.size()) ? m.pan[c] : 8;
    for (int s = 0; s < m.samples; ++s) {
        const std::size_t r = samples_at + 37 * s;
        const std::string name = "square " + std::to_string(s + 1);
        std::copy(name.begin(), name.end(), b.begin() + static_cast<std::ptrdiff_t>(r));
        put32(b, r + 22, m.sample_length);
        put32(b, r + 26, 0);
        put32(b, r + 30, m.sample_length);  // loops over the whole sample
        b[r + 34] = 0;
        b[r + 35] = 64;
        b[r + 36] = 0;
        const int period = 20 + 10 * s;
        for (int i = 0; i < m.sample_length; ++i)
            b[data_at + s * m.sample_length + i] = (i % period) < period / 2 ? 0xE0 : 0x20;
    }
    for (const TinyNote& n : m.notes) {
        const std::size_t cell = tracks_at + 192 * n.channel + 3 * n.row;
        b[cell] = static_cast<std::uint8_t>(n.note << 2 | n.instrument >> 4);
        b[cell + 1] = static_cast<std::uint8_t>((n.instrument & 0x0F) << 4);
    }
    for (int c = 0; c < m.channels; ++c) put16(b, patterns_at + 2 * c, c + 1);
    return b;
}

}  // namespace music_test
