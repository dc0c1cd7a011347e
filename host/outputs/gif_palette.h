// The palette of a GIF image, exactly: its own colours (a frame of the VGA
// has at most 256), so that nothing is dithered or lost, commonest first.
// An image of more than 256 colours (only an enlargement that blends makes
// one) keeps its 256 commonest and shows each other as the nearest of them.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "pc/vga.h"

namespace host {

class GifPalette {
public:
    // `picture`'s pixels as indices into colours(), a byte a pixel, rows
    // packed; returns false when the image had to be approximated. With
    // `unchanged` (a byte a pixel), the pixels it marks take one index after
    // the colours (GIF's transparent pixel: the image before shows through)
    // while the other pixels' colours leave room for it.
    bool index(const pc::Picture& picture, std::vector<std::uint8_t>& indices,
               const std::vector<std::uint8_t>* unchanged = nullptr);
    // 0xRRGGBB, at most 256 (255 with pixels unchanged).
    const std::vector<std::uint32_t>& colours() const { return colours_; }

private:
    std::vector<std::uint32_t> colours_;
    std::unordered_map<std::uint32_t, std::uint32_t> seen_;  // colour: count, then index
};

}  // namespace host
