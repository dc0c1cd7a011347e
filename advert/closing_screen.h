// The closing screen: a crunched text screen decoded into colour text memory.
//
//   00h..0Fh  foreground: attribute = (attribute AND F0h) OR code
//   10h..17h  background: attribute = (attribute AND 8Fh) OR ((code - 10h) << 4)
//   18h       new line: to the start of the row after the one the line began in
//   19h n     n + 1 spaces
//   1Ah n c   n + 1 copies of c
//   1Bh       blink: attribute = attribute XOR 80h
//   1Ch..1Fh  nothing
//   20h..FFh  this character
//
// Characters take the current attribute (0 at the start) and go on into the
// next row when a row is full.
#pragma once

#include <cstdint>
#include <span>

#include "pc/text_mode.h"

namespace pc {
class Machine;
}

namespace advert {

// Decodes `stream` (its size is the byte count) into text memory from cell
// `first_cell` (row * 80 + column). Cells past the last cell of the screen
// are dropped, and a run whose operands the count cuts off is not written.
// Cells it does not write keep what they held.
void draw_closing_screen(pc::Machine& machine, std::span<const std::uint8_t> stream, int first_cell = 0);

}  // namespace advert
