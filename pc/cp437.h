// Code page 437, the character set of the PC's text modes and of DOS output.
#pragma once

#include <cstdint>

namespace pc {

// The Unicode character that a code page 437 byte shows as. 01h..1Fh and 7Fh
// are the graphic symbols the character generator draws (smileys, card suits,
// arrows, the house), not control codes; 00h shows as a space and FFh as a
// no-break space.
char32_t cp437_to_unicode(std::uint8_t c);

}  // namespace pc
