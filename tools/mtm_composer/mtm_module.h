// A MultiTracker module as it is stored, and the writer of its byte image.
//
// File layout (all words little-endian):
//   header, 66 bytes: "MTM", version, song name[20], number of tracks (word),
//     last pattern, last order, comment length (word), number of samples,
//     attribute (0: 8-bit samples), beats per track (64), tracks to play,
//     pan positions[32] (0..15)
//   sample records, 37 bytes each: name[22], length, loop start, loop end
//     (dwords, bytes; loop end exclusive, 0 = no loop), finetune (signed),
//     volume (0..64), attribute (0)
//   order list, 128 bytes
//   tracks, 192 bytes each: 64 rows of
//     byte 0 = note << 2 | instrument >> 4
//     byte 1 = (instrument & 0xF) << 4 | effect
//     byte 2 = effect parameter
//   pattern table: (last pattern + 1) x 32 track numbers (words, 0 = empty)
//   comment, then the unsigned 8-bit sample data in sample order.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mtm {

inline constexpr int rows_per_track = 64;
inline constexpr int max_channels = 32;
inline constexpr int max_samples = 63;

struct Cell {
    uint8_t note = 0;        // 0 = none, else 1..63
    uint8_t instrument = 0;  // 0 = none, else 1..63
    uint8_t effect = 0;      // 0..15, the usual module effects
    uint8_t param = 0;

    bool operator==(const Cell&) const = default;
};

using Track = std::array<Cell, rows_per_track>;

struct Sample {
    std::string name;
    std::vector<uint8_t> data;  // unsigned 8-bit, 0x80 = silence
    uint32_t loop_start = 0;
    uint32_t loop_end = 0;  // exclusive; 0 = the sample does not loop
    int8_t finetune = 0;
    uint8_t volume = 64;
};

struct Module {
    std::string song_name;
    int channels = 0;
    std::array<uint8_t, max_channels> pan{};
    std::vector<Sample> samples;
    std::vector<Track> tracks;  // stored tracks; track number i + 1
    std::vector<std::array<uint16_t, max_channels>> patterns;
    std::vector<uint8_t> orders;
    std::string comment;  // lines of 40 bytes, as the tracker keeps it
};

// Adds a track unless an equal one is stored; returns its number (0 for an
// empty track, which is never stored).
uint16_t intern_track(Module& module, const Track& track);

// The byte image of the module; throws std::invalid_argument when a count or
// field does not fit the format.
std::vector<uint8_t> write_module(const Module& module);

}  // namespace mtm
