// SDL key positions as set 1 scan codes of a 101/104-key PC keyboard: the
// make code, and whether the key sends E0h first. The break code is the
// make code with bit 7 set.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace host {

struct Set1Key {
    std::uint8_t make = 0;
    bool extended = false;
};

// `sdl_scancode` is an SDL_Scancode (a number, so that SDL stays out of headers).
std::optional<Set1Key> set1_key(int sdl_scancode);

// The bytes a key event sends: E0h first for extended keys, then the make
// code, or the break code (make | 80h) on release.
void append_set1_bytes(const Set1Key& key, bool press, std::vector<std::uint8_t>& out);

}  // namespace host
