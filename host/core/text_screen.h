// The text screen a program leaves behind, printed to standard output when it
// ends (the advert's banner), so that it stays in the scrollback as it would
// have stayed on the DOS screen: in colour on a terminal, as plain text in a
// file or a pipe (--color says otherwise).
#pragma once

#include <cstdint>
#include <string>

#include "pc/machine.h"
#include "pc/vga.h"
#include "pc/text_mode.h"

namespace host {

// Rows of 80 cells (character, attribute) as text in UTF-8. In colour: ANSI
// SGR foreground 30-37/90-97, background 40-47, blink (attribute bit 7) as
// SGR 5, each line reset at its end; without, the characters alone. Blank
// cells at the end of a row and blank rows at the end are dropped.
std::string screen_text(const std::uint8_t* cells, int rows, bool colour);

// What to print when the program has ended: the rows above the cursor when
// the VGA is in a text mode and the program wrote into text memory; empty
// otherwise.
std::string text_screen_left(const pc::Vga& vga, bool colour);

// Whether the text screen a program ended on has news for the user: it holds
// something (as text_screen_left prints it) written after the last key the
// program read, such as credits, a banner or a loading error. The menu that
// an ESC answered is no news.
bool text_screen_is_news(const pc::Machine& machine);

}  // namespace host
