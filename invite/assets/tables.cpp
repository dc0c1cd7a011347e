// The intro's small tables: the grey ramp of the page letters and the path of
// the falling picture.
#include <array>

#include "invite/assets/assets.h"

namespace invite::assets {

namespace {

// Greys of DAC entries 0x29..0x2F, the seven levels of the page font.
constexpr std::array<std::uint8_t, 7> grey_ramp = {14, 20, 28, 36, 45, 56, 63};

// Top row shown in each frame of the fall: constant acceleration from row 240
// down to row 0 in 56 frames, then one bounce up to row 69 and back.
constexpr std::array<std::uint16_t, 116> path_rows = {
    240, 240, 240, 239, 239, 238, 237, 236, 235, 233, 232, 230, 228, 226, 224, 222, 219, 216, 214,
    211, 207, 204, 200, 197, 193, 189, 185, 180, 176, 171, 167, 162, 156, 151, 146, 140, 134, 128,
    122, 116, 109, 103, 96,  89,  82,  75,  67,  60,  52,  44,  36,  28,  19,  11,  2,   0,  // the fall
    1,   5,   10,  14,  18,  22,  26,  30,  33,  37,  40,  43,  46,  48,  51,  53,  56,  58,  59,
    61,  63,  64,  65,  66,  67,  68,  // rising
    69,  69,  69,  69,  69,  69,  69,  // the top
    68,  67,  66,  65,  64,  63,  61,  59,  58,  56,  53,  51,  48,  46,  43,  40,  37,  33,  30,
    26,  22,  18,  14,  10,  5,   1,   0,  // falling back
};

// Display start addresses (80 bytes a row), little-endian, then the end mark.
constexpr std::array<std::uint8_t, 234> build_path() {
    std::array<std::uint8_t, 234> bytes{};
    for (std::size_t k = 0; k < path_rows.size(); ++k) {
        const unsigned address = path_rows[k] * 80u;
        bytes[2 * k] = static_cast<std::uint8_t>(address & 0xFF);
        bytes[2 * k + 1] = static_cast<std::uint8_t>(address >> 8);
    }
    bytes[232] = 0xFF;
    bytes[233] = 0xFF;
    return bytes;
}

constexpr std::array<std::uint8_t, 234> path = build_path();

}  // namespace

std::span<const std::uint8_t> text_grey_ramp() { return grey_ramp; }
std::span<const std::uint8_t> scroll_path() { return path; }

}  // namespace invite::assets
