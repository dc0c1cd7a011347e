/*
 * Converts code page 437 bytes to UTF-8 by way of their Unicode code points.
 */
#include "host/cp437_utf8.h"

#include "pc/cp437.h"

namespace host {

char32_t cp437_code_point(std::uint8_t c) { return pc::cp437_to_unicode(c); }

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // Three bytes reach up to U+FFFF, the highest this encoder handles. U+2588, the full
        // block, becomes E2 96 88.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void append_cp437_as_utf8(std::string& out, std::uint8_t c) { append_utf8(out, cp437_code_point(c)); }

}  // namespace host
