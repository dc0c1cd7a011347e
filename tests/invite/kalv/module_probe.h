// Plays modules through libxmp and libopenmpt for the music tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kalv_test {

inline constexpr int render_rate = 44100;

std::vector<uint8_t> read_file(const std::string& path);

// The stored module.
std::vector<uint8_t> kalv_bytes();

struct XmpRender {
    std::vector<int16_t> stereo;      // interleaved left, right
    std::vector<int> audible_frames;  // per channel: frames with a voice at volume > 0
    int frames = 0;
    double total_seconds = 0;  // libxmp's own idea of the length
};

// One pass through the song with libxmp, stopping where it loops. With
// `solo` >= 0 only that channel plays. Throws when libxmp refuses the module.
XmpRender render_with_xmp(const std::vector<uint8_t>& module, int solo = -1);

// The song's length as libopenmpt computes it; throws when it refuses.
double openmpt_duration(const std::vector<uint8_t>& module);

// The first `seconds` of the module through libopenmpt, interleaved stereo.
std::vector<int16_t> render_with_openmpt(const std::vector<uint8_t>& module, double seconds);

// The strongest frequency of the left channel within 60 cents of `expected`,
// over `length` seconds from `start` (Hann window, half-cent steps).
double measured_frequency(const std::vector<int16_t>& stereo, double start, double length, double expected);

}  // namespace kalv_test
