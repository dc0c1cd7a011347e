// Reading the fields of an option's value: whole numbers in a range, and
// names compared without regard to case; and showing what was read in a
// message.
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// The whole of `text` as a number from min to max, or nothing.
template <typename T>
std::optional<T> parse_number(std::string_view text, T min, T max, int base = 10) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || ec != std::errc{} || ptr != end || value < min || value > max) return std::nullopt;
    return value;
}

// ASCII letters in lower case, the rest as it is.
inline std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// `text` as a message may show it on a terminal: control bytes (and bytes
// that are no UTF-8) as \n, \t, \xNN, so that no input can move the
// cursor, set a title or colour what follows; and no longer than `longest`
// bytes, cut with "..." and the length it had. Printable text is left as it
// is, so that a message made of printable parts may pass through again.
std::string printable(std::string_view text, std::size_t longest = std::string_view::npos);

// What a message quotes of the input: printable(), in quotes, cut short.
inline std::string quoted_input(std::string_view text) {
    std::string quoted(1, '\'');
    quoted += printable(text, 200);
    quoted += '\'';
    return quoted;
}

}  // namespace host
