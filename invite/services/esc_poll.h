// The intro's look at the keyboard: the keyboard controller's data port
// still holds the last scan code; ESC's make code there means ESC is down.
#pragma once

#include <cstdint>

#include "invite/services/video.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/scan_codes.h"

namespace invite {

inline constexpr std::uint8_t esc_make_code = pc::set1("Escape").make;

inline bool esc_poll(Video& video) { return video.machine().in8(pc::port::keyboard_data) == esc_make_code; }

}  // namespace invite
