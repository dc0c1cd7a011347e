// SDL key positions as the set 1 keys of a 101/104-key PC keyboard
// (pc/scan_codes.h).
#pragma once

#include <optional>

#include "pc/scan_codes.h"

namespace host {

// `sdl_scancode` is an SDL_Scancode (a number, so that SDL stays out of headers).
std::optional<pc::Set1Key> set1_key(int sdl_scancode);

}  // namespace host
