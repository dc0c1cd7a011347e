/*
 * Tests each pixel of an inspection against one palette entry and collects the answers row by row.
 */
#include "host/core/entry_pixels.h"

namespace host {

std::vector<std::uint8_t> pixels_of_entry(const FrameInspection& in, int entry) {
    std::vector<std::uint8_t> lit(static_cast<std::size_t>(in.width) * static_cast<std::size_t>(in.height));
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x) {
            const auto p = in.pixel_at(x, y);
            // Where pixel_at gives nothing, the byte is 0.
            lit[static_cast<std::size_t>(y * in.width + x)] = p && p->colour == entry;
        }
    return lit;
}

}  // namespace host
