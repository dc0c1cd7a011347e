#include "host/cli/key_list.h"

#include <charconv>
#include <cstdio>
#include <limits>

namespace host {

namespace {

struct NamedKey {
    std::string_view name;
    std::uint8_t scan;
    bool extended;
};

// Set 1 make codes of the keys a script can name.
constexpr NamedKey named_keys[] = {
    {"esc", 0x01, false},   {"enter", 0x1C, false}, {"space", 0x39, false},
    {"a", 0x1E, false},     {"b", 0x30, false},     {"c", 0x2E, false},     {"d", 0x20, false},
    {"e", 0x12, false},     {"f", 0x21, false},     {"g", 0x22, false},     {"h", 0x23, false},
    {"i", 0x17, false},     {"j", 0x24, false},     {"k", 0x25, false},     {"l", 0x26, false},
    {"m", 0x32, false},     {"n", 0x31, false},     {"o", 0x18, false},     {"p", 0x19, false},
    {"q", 0x10, false},     {"r", 0x13, false},     {"s", 0x1F, false},     {"t", 0x14, false},
    {"u", 0x16, false},     {"v", 0x2F, false},     {"w", 0x11, false},     {"x", 0x2D, false},
    {"y", 0x15, false},     {"z", 0x2C, false},
    {"1", 0x02, false},     {"2", 0x03, false},     {"3", 0x04, false},     {"4", 0x05, false},
    {"5", 0x06, false},     {"6", 0x07, false},     {"7", 0x08, false},     {"8", 0x09, false},
    {"9", 0x0A, false},     {"0", 0x0B, false},
    {"f1", 0x3B, false},    {"f2", 0x3C, false},    {"f3", 0x3D, false},    {"f4", 0x3E, false},
    {"f5", 0x3F, false},    {"f6", 0x40, false},    {"f7", 0x41, false},    {"f8", 0x42, false},
    {"f9", 0x43, false},    {"f10", 0x44, false},   {"f11", 0x57, false},   {"f12", 0x58, false},
    {"up", 0x48, true},     {"down", 0x50, true},   {"left", 0x4B, true},   {"right", 0x4D, true},
};

// A tapped key is released this many frames after its press.
constexpr std::uint64_t release_after_frames = 3;

template <typename T>
std::optional<T> parse_number(std::string_view text, T max, int base = 10) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || ec != std::errc{} || ptr != end || value > max) return std::nullopt;
    return value;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A key by name or by its make code: 0x1d, 0xe01d.
std::optional<ScriptedKey> key_of(std::string_view name) {
    if (name.size() == 4 && name.substr(0, 2) == "0x") {
        const auto make = parse_number<std::uint8_t>(name.substr(2), 0x7F, 16);
        if (make) return ScriptedKey{*make, false};
    }
    if (name.size() == 6 && name.substr(0, 4) == "0xe0") {
        const auto make = parse_number<std::uint8_t>(name.substr(4), 0x7F, 16);
        if (make) return ScriptedKey{*make, true};
    }
    return scripted_key_named(name);
}

}  // namespace

std::optional<ScriptedKey> scripted_key_named(std::string_view name) {
    for (const NamedKey& k : named_keys)
        if (k.name == name) return ScriptedKey{k.scan, k.extended};
    return std::nullopt;
}

bool parse_key_item(std::string_view item, std::vector<ScriptedKey>& keys) {
    const std::string text = lower(item);
    const auto at = text.find('@');
    if (at == std::string::npos) return false;
    std::string_view name = std::string_view(text).substr(0, at);
    std::string_view when = std::string_view(text).substr(at + 1);

    ScriptedKey key;
    if (const auto w = when.find('w'); w != std::string_view::npos) {
        key.at_wait = true;
        if (w + 1 < when.size()) {
            const auto nth = parse_number<std::uint32_t>(when.substr(w + 1), std::numeric_limits<std::uint32_t>::max());
            if (!nth) return false;
            key.wait = *nth;
        }
        when = when.substr(0, w);
    }
    const auto frame = parse_number<std::uint64_t>(when, std::numeric_limits<std::uint64_t>::max() - release_after_frames);
    if (!frame) return false;

    if (name.substr(0, 6) == "typed:") {
        const auto code = parse_number<std::uint16_t>(name.substr(6), 0xFFFF, 16);
        if (!code || name.size() != 10) return false;
        key.typed = true;
        key.ascii = static_cast<std::uint8_t>(*code >> 8);
        key.scan = static_cast<std::uint8_t>(*code);
        key.frame = *frame;
        keys.push_back(key);
        return true;
    }

    enum { tap, press, release } kind = tap;
    if (!name.empty() && name.back() == '+') kind = press;
    if (!name.empty() && name.back() == '-') kind = release;
    if (kind != tap) name.remove_suffix(1);
    // A tap's release comes frames later, never at a wait.
    if (kind == tap && key.at_wait) return false;
    const auto named = key_of(name);
    if (!named) return false;
    key.scan = named->scan;
    key.extended = named->extended;
    key.frame = *frame;
    key.press = kind != release;
    keys.push_back(key);
    if (kind == tap) {
        key.press = false;
        key.frame = *frame + release_after_frames;
        keys.push_back(key);
    }
    return true;
}

std::optional<std::string> parse_key_list(std::string_view list, std::vector<ScriptedKey>& keys) {
    constexpr std::string_view blanks = " \t\r\n";
    for (;;) {
        const std::size_t comma = list.find(',');
        std::string_view piece = list.substr(0, comma);
        // Between two commas at least one item; white space parts items too.
        bool any = false;
        while (!piece.empty()) {
            const std::size_t start = piece.find_first_not_of(blanks);
            if (start == std::string_view::npos) break;
            piece.remove_prefix(start);
            const std::size_t end = std::min(piece.find_first_of(blanks), piece.size());
            if (!parse_key_item(piece.substr(0, end), keys)) return std::string(piece.substr(0, end));
            any = true;
            piece.remove_prefix(end);
        }
        if (!any) return std::string(list.substr(0, comma));
        if (comma == std::string_view::npos) return std::nullopt;
        list.remove_prefix(comma + 1);
    }
}

std::string key_item(const ScriptedKey& key) {
    char code[16];
    std::string item;
    if (key.typed) {
        std::snprintf(code, sizeof code, "typed:%02x%02x", key.ascii, key.scan);
        item = code;
    } else {
        for (const NamedKey& k : named_keys)
            if (k.scan == key.scan && k.extended == key.extended) item = k.name;
        if (item.empty()) {
            std::snprintf(code, sizeof code, key.extended ? "0xe0%02x" : "0x%02x", key.scan);
            item = code;
        }
        item += key.press ? '+' : '-';
    }
    item += '@' + std::to_string(key.frame);
    if (key.at_wait) {
        item += 'w';
        if (key.wait > 0) item += std::to_string(key.wait);
    }
    return item;
}

std::string key_list(std::span<const ScriptedKey> keys) {
    std::string list;
    for (const ScriptedKey& k : keys) {
        if (!list.empty()) list += ',';
        list += key_item(k);
    }
    return list + '\n';
}

}  // namespace host
