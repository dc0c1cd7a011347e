// The text screen a program leaves behind, printed to the terminal in colour
// when it ends (the advert's banner), so that it stays in the scrollback as
// it would have stayed on the DOS screen. It is printed in colour also when
// stdout is not a terminal: `advert --headless > out.txt` keeps the banner
// as it looked (`less -R` or `cat` show it).
#pragma once

#include <cstdint>
#include <string>

#include "pc/vga.h"
#include "pc/text_mode.h"

namespace host {

// Rows of 80 cells (character, attribute) as ANSI colour text in UTF-8: SGR
// foreground 30-37/90-97, background 40-47, blink (attribute bit 7) as SGR 5,
// each line reset at its end. Blank cells at the end of a row and blank rows
// at the end are dropped.
std::string ansi_text_rows(const std::uint8_t* cells, int rows);

// What to print when the program has ended: the rows above the cursor when
// the VGA is in a text mode and the program wrote into text memory; empty
// otherwise.
std::string text_screen_left(const pc::Vga& vga);

}  // namespace host
