// The intro's look at the keyboard: the keyboard controller's data port
// still holds the last scan code, and 01h is the make code of ESC.
#pragma once

#include <cstdint>

#include "invite/services/video.h"
#include "pc/machine.h"

namespace invite {

inline constexpr std::uint16_t keyboard_data_port = 0x60;
inline constexpr std::uint8_t esc_make_code = 0x01;

inline bool esc_poll(Video& video) { return video.machine().in8(keyboard_data_port) == esc_make_code; }

}  // namespace invite
