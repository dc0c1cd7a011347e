#include "host/cli/text_fields.h"

#include <cstdint>

namespace host {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text` that
// is no control character (C1 controls, U+0080 to U+009F, act like escapes
// on some terminals); 0 when there is none.
std::size_t printable_sequence(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    if (lead >= 0x20 && lead < 0x7F) return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) length = 3, low = 0xA0;
    else if (lead == 0xED) length = 3, high = 0x9F;  // no surrogates
    else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
    else if (lead == 0xF0) length = 4, low = 0x90;
    else if (lead == 0xF4) length = 4, high = 0x8F;
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    if (length == 0 || text.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    if (lead == 0xC2 && byte(1) <= 0x9F) return 0;  // a C1 control
    return length;
}

}  // namespace

std::string printable(std::string_view text, std::size_t longest) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    const std::string_view shown = text.substr(0, longest);
    for (std::size_t i = 0; i < shown.size();) {
        const std::size_t length = printable_sequence(shown.substr(i));
        if (length > 0) {
            out.append(shown.substr(i, length));
            i += length;
            continue;
        }
        const char c = shown[i++];
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            const auto b = static_cast<std::uint8_t>(c);
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        }
        }
    }
    if (shown.size() < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

}  // namespace host
