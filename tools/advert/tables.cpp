// The advert palette and the bounce table, computed from their formulas.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "generator.h"

namespace advert_gen {

namespace {
int level(int j) { return j == 0 ? 0 : 3 + 4 * j; }
}  // namespace

// Colour 0 black, then four ramps of 16: two blues, two reds. The fourth
// ramp's red starts at 31 and climbs faster at first.
std::vector<std::uint8_t> advert_palette() {
    static constexpr int fourth_red[7] = {31, 38, 45, 49, 53, 57, 61};
    std::vector<std::uint8_t> p = {0, 0, 0};
    auto add = [&](int r, int g, int b) {
        p.push_back(static_cast<std::uint8_t>(r));
        p.push_back(static_cast<std::uint8_t>(g));
        p.push_back(static_cast<std::uint8_t>(b));
    };
    for (int j = 0; j < 16; ++j) add(level(j), level(j), std::min(63, 18 + level(j)));
    for (int j = 0; j < 16; ++j) add(level(j), level(j), std::min(63, 31 + level(j)));
    for (int j = 0; j < 16; ++j) add(std::min(63, 18 + level(j)), level(j), level(j));
    for (int j = 0; j < 16; ++j) add(j < 7 ? fourth_red[j] : 63, level(j), level(j));
    return p;
}

// Entry i = 80 x trunc(60 sin((2i + 1) degrees)): whole rows of 80 bytes.
// No entry lies near a whole number, so the truncation is exact in double.
std::vector<std::int16_t> bounce_table() {
    std::vector<std::int16_t> t;
    for (int i = 0; i < 180; ++i) {
        const double rows = 60.0 * std::sin(std::numbers::pi * (2 * i + 1) / 180.0);
        if (std::abs(rows - std::round(rows)) < 1e-6)
            throw Failure("bounce table: entry " + std::to_string(i) + " lies too near a whole row to truncate safely");
        t.push_back(static_cast<std::int16_t>(80 * static_cast<int>(std::trunc(rows))));
    }
    return t;
}

}  // namespace advert_gen
