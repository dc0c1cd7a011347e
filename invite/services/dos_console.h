// The intro's console, through real-mode calls with the extender register
// block: DOS prints and the BIOS key read.
#pragma once

#include <cstdint>

namespace invite {

class Extender;

// DOS function 09h: the "$"-ended text at program offset `text`.
void print_text(Extender& extender, std::uint32_t text);
// DOS function 02h: one character.
void print_character(Extender& extender, std::uint8_t character);
// BIOS INT 16h, AH = 00h: waits for a key; the character code (AL).
std::uint8_t read_key(Extender& extender);

}  // namespace invite
