// Code page 437 shown on a UTF-8 terminal.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Appends the UTF-8 form of the character a code page 437 byte shows as,
// glyphs 00h..1Fh included.
void append_cp437_as_utf8(std::string& out, std::uint8_t c);

}  // namespace host
