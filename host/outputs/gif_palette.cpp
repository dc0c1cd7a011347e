/*
 * Builds a palette and index image in two passes over the picture: the first counts colours, the
 * second looks up each pixel's index. Between them the colours are ranked by use, and seen_
 * changes from holding counts to holding palette positions. Both colours_ and seen_ are refilled
 * on each call, so colours() describes the latest image only.
 */
#include "host/outputs/gif_palette.h"

#include <algorithm>
#include <limits>

namespace host {

namespace {

std::uint32_t rgb_at(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | std::uint32_t{p[2]};
}

// Squared distance over the three channels: 0x102030 to 0x112233 is 1 + 4 + 9 = 14.
int distance(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int c = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        d += c * c;
    }
    return d;
}

}  // namespace

bool GifPalette::index(const pc::Picture& picture, std::vector<std::uint8_t>& indices,
                       const std::vector<std::uint8_t>* unchanged) {
    const std::size_t n = std::size_t(picture.width) * std::size_t(picture.height);
    const std::uint8_t* rgb = picture.rgb.data();
    // The image's colours and how often each is used.
    seen_.clear();
    // No 24-bit colour equals this, so the first pixel counted always sets the iterator.
    std::uint32_t last = 0xFFFFFFFF;
    std::unordered_map<std::uint32_t, std::uint32_t>::iterator at;
    for (std::size_t i = 0; i < n; ++i) {
        if (unchanged && (*unchanged)[i]) continue;
        const std::uint32_t c = rgb_at(rgb + 3 * i);
        // Runs of one colour skip the hash lookup. An insertion may invalidate iterators, but it
        // also replaces this one.
        if (c != last) at = seen_.try_emplace(c, 0).first, last = c;
        ++at->second;
    }
    const std::size_t room = unchanged ? 255 : 256;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> by_use(seen_.begin(), seen_.end());
    // Commonest first; equal counts by colour, so that an image has one palette.
    std::sort(by_use.begin(), by_use.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    const bool exact = by_use.size() <= room;
    colours_.clear();
    for (std::size_t i = 0; i < by_use.size() && i < room; ++i) {
        colours_.push_back(by_use[i].first);
        seen_[by_use[i].first] = static_cast<std::uint32_t>(i);
    }
    // Runs only for colours beyond the room. The strict comparison gives ties to the lower index,
    // the commoner colour.
    for (std::size_t j = colours_.size(); j < by_use.size(); ++j) {
        std::uint32_t& slot = seen_[by_use[j].first];
        int best = std::numeric_limits<int>::max();
        for (std::size_t i = 0; i < colours_.size(); ++i)
            if (const int d = distance(by_use[j].first, colours_[i]); d < best)
                best = d, slot = static_cast<std::uint32_t>(i);
    }
    indices.resize(n);
    last = 0xFFFFFFFF;
    std::uint8_t index = 0;
    // With marked pixels there are at most 255 colours, so this fits a byte; at 256 it wraps, but
    // is then unused.
    const auto see_through = static_cast<std::uint8_t>(colours_.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (unchanged && (*unchanged)[i]) {
            indices[i] = see_through;
            continue;
        }
        const std::uint32_t c = rgb_at(rgb + 3 * i);
        if (c != last) index = static_cast<std::uint8_t>(seen_.at(c)), last = c;
        indices[i] = index;
    }
    return exact;
}

}  // namespace host
