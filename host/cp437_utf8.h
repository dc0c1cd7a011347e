// Code page 437 shown on a UTF-8 terminal.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// The Unicode character of a code page 437 byte, glyphs 00h..1Fh included.
char32_t cp437_code_point(std::uint8_t c);
void append_utf8(std::string& out, char32_t code_point);
void append_cp437_as_utf8(std::string& out, std::uint8_t c);

}  // namespace host
