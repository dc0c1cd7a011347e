// Makes a mutated input into a module the intro's loader takes, most of the
// time: the header's counts are brought within the format's limits and to
// agree with the file's size, and the orders and the pattern table to name
// only patterns and tracks that exist. The bytes of the tracks, the comment
// and the samples stay as the mutation left them, so that the player meets
// them. An input too short for an MTM header and order list is left alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fuzz {

inline void repair_module(std::uint8_t* m, std::size_t size) {
    constexpr std::size_t header = 66, sample_record = 37, order_list = 128, track = 192, pattern = 32 * 2;
    if (size < header + order_list + pattern) return;
    const auto word = [m](std::size_t at) { return static_cast<std::size_t>(m[at] | (m[at + 1] << 8)); };
    const auto set_word = [m](std::size_t at, std::size_t v) {
        m[at] = static_cast<std::uint8_t>(v);
        m[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    std::memcpy(m, "MTM\x10", 4);
    m[32] = 64;                                                                       // rows a track
    if (m[33] == 0 || m[33] > 32) m[33] = static_cast<std::uint8_t>(1 + m[33] % 32);  // channels
    std::size_t samples = m[30] % 64;
    while (header + sample_record * samples + order_list + pattern > size) --samples;
    m[30] = static_cast<std::uint8_t>(samples);
    std::size_t room = size - (header + sample_record * samples + order_list);
    std::size_t patterns = m[26] % 128 + 1;
    while (patterns * pattern > room) --patterns;
    m[26] = static_cast<std::uint8_t>(patterns - 1);
    room -= patterns * pattern;
    m[27] %= 128;
    std::size_t tracks = word(24);
    if (tracks * track > room) tracks = room / track;
    set_word(24, tracks);
    room -= tracks * track;
    std::size_t comment = word(28);
    if (comment > room) comment = room;
    set_word(28, comment);
    room -= comment;
    for (std::size_t s = 0; s < samples; ++s) {
        const std::size_t at = header + sample_record * s + 22;
        std::size_t length = word(at) | (word(at + 2) << 16);
        if (length > room) length = room;
        set_word(at, length & 0xFFFF);
        set_word(at + 2, length >> 16);
        room -= length;
    }
    const std::size_t orders_at = header + sample_record * samples;
    for (std::size_t o = 0; o <= m[27]; ++o) m[orders_at + o] = static_cast<std::uint8_t>(m[orders_at + o] % patterns);
    const std::size_t table_at = orders_at + order_list + tracks * track;
    for (std::size_t entry = 0; entry < patterns * 32; ++entry)
        if (word(table_at + entry * 2) > tracks)
            set_word(table_at + entry * 2, word(table_at + entry * 2) % (tracks + 1));
}

}  // namespace fuzz
