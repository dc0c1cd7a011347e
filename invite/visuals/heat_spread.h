// How heat spreads in the fire text's heat map and the dissolve's flames: one
// generation of a grid `width` cells wide.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace invite {

// Every cell of rows 1 and below becomes the truncated average of its eight
// neighbours, at most `limit`; the grid is flat, so a row's ends read the
// rows beside it. The new generation is made in `scratch` (whose row 0 stays
// as it is, zero) and copied back over all `cells` of `grid`. Both have one
// readable cell before them and width + 1 after the last. True while any
// cell is still warm.
inline bool spread_heat(std::uint8_t* grid, std::uint8_t* scratch, int width, int cells, std::uint8_t limit) {
    const std::uint8_t* g = grid;
    std::uint8_t any = 0;
    for (int i = width; i < cells; ++i) {
        const unsigned above = g[i - width - 1] + g[i - width] + g[i - width + 1];
        const unsigned below = g[i + width - 1] + g[i + width] + g[i + width + 1];
        const unsigned v = std::min((above + g[i - 1] + g[i + 1] + below) >> 3, unsigned{limit});
        scratch[i] = static_cast<std::uint8_t>(v);
        any |= static_cast<std::uint8_t>(v);
    }
    std::memcpy(grid, scratch, static_cast<std::size_t>(cells));
    return any != 0;
}

}  // namespace invite
