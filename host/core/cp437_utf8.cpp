/*
 * Splits the Unicode value of a byte into one, two or three UTF-8 bytes, by its size.
 */
#include "host/core/cp437_utf8.h"

#include "pc/cp437.h"

namespace host {

void append_cp437_as_utf8(std::string& out, std::uint8_t c) {
    const char32_t cp = pc::cp437_to_unicode(c);  // all in the Basic Multilingual Plane
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // U+00E9 becomes C3h A9h.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // U+2588 becomes E2h 96h 88h.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace host
