/*
 * Turns the text of a key script into ScriptedKey records and back. parse_key_list cuts the list
 * at commas and white space and hands each piece to parse_key_item, which appends one or two
 * records to the caller's vector. Keys are found through one table of names or by hexadecimal make
 * code, and key_item uses the same table in reverse. Records are appended in the order of the
 * text, so a tap's release can stand before a later item with a lower frame; nothing here sorts
 * them.
 */
#include "host/cli/key_list.h"

#include <charconv>
#include <cstdio>
#include <limits>

#include "host/cli/text_fields.h"
#include "pc/scan_codes.h"

namespace host {

namespace {

// Names are lower case because parse_key_item lowers its text before the lookup compares it
// exactly.
struct NamedKey {
    std::string_view name;
    pc::Set1Key key;
};

// The keys a script can name.
// clang-format off
constexpr NamedKey named_keys[] = {
    {"esc", pc::set1("Escape")}, {"enter", pc::set1("Enter")}, {"space", pc::set1("Space")}, {"a", pc::set1("KeyA")},
    {"b", pc::set1("KeyB")}, {"c", pc::set1("KeyC")}, {"d", pc::set1("KeyD")}, {"e", pc::set1("KeyE")},
    {"f", pc::set1("KeyF")}, {"g", pc::set1("KeyG")}, {"h", pc::set1("KeyH")}, {"i", pc::set1("KeyI")},
    {"j", pc::set1("KeyJ")}, {"k", pc::set1("KeyK")}, {"l", pc::set1("KeyL")}, {"m", pc::set1("KeyM")},
    {"n", pc::set1("KeyN")}, {"o", pc::set1("KeyO")}, {"p", pc::set1("KeyP")}, {"q", pc::set1("KeyQ")},
    {"r", pc::set1("KeyR")}, {"s", pc::set1("KeyS")}, {"t", pc::set1("KeyT")}, {"u", pc::set1("KeyU")},
    {"v", pc::set1("KeyV")}, {"w", pc::set1("KeyW")}, {"x", pc::set1("KeyX")}, {"y", pc::set1("KeyY")},
    {"z", pc::set1("KeyZ")}, {"1", pc::set1("Digit1")}, {"2", pc::set1("Digit2")}, {"3", pc::set1("Digit3")},
    {"4", pc::set1("Digit4")}, {"5", pc::set1("Digit5")}, {"6", pc::set1("Digit6")}, {"7", pc::set1("Digit7")},
    {"8", pc::set1("Digit8")}, {"9", pc::set1("Digit9")}, {"0", pc::set1("Digit0")}, {"f1", pc::set1("F1")},
    {"f2", pc::set1("F2")}, {"f3", pc::set1("F3")}, {"f4", pc::set1("F4")}, {"f5", pc::set1("F5")},
    {"f6", pc::set1("F6")}, {"f7", pc::set1("F7")}, {"f8", pc::set1("F8")}, {"f9", pc::set1("F9")},
    {"f10", pc::set1("F10")}, {"f11", pc::set1("F11")}, {"f12", pc::set1("F12")}, {"up", pc::set1("ArrowUp")},
    {"down", pc::set1("ArrowDown")}, {"left", pc::set1("ArrowLeft")}, {"right", pc::set1("ArrowRight")},
};
// clang-format on

// A tapped key is released this many frames after its press at the earliest.
constexpr std::uint64_t release_after_frames = pc::tap_release_frames;

// A key by name or by its make code: 0x1d, 0xe01d.
std::optional<ScriptedKey> key_of(std::string_view name) {
    // Make codes stop at 0x7F, since in scan code set 1 the high bit marks a release. "0x9d"
    // therefore falls through to the name lookup, which has no such name.
    if (name.size() == 4 && name.substr(0, 2) == "0x") {
        const auto make = parse_number<std::uint8_t>(name.substr(2), 0, 0x7F, 16);
        if (make) return ScriptedKey{*make, false};
    }
    if (name.size() == 6 && name.substr(0, 4) == "0xe0") {
        const auto make = parse_number<std::uint8_t>(name.substr(4), 0, 0x7F, 16);
        if (make) return ScriptedKey{*make, true};
    }
    return scripted_key_named(name);
}

}  // namespace

// The match is case-sensitive, so a direct caller has to pass lower case.
std::optional<ScriptedKey> scripted_key_named(std::string_view name) {
    for (const NamedKey& k : named_keys)
        if (k.name == name) return ScriptedKey{k.key.make, k.key.extended};
    return std::nullopt;
}

// Nothing is appended unless the whole item is good. "a@100" gives a press at frame 100 and a
// release tap_release_frames later; "a+@100w2" gives one press with at_wait set and wait 2.
bool parse_key_item(std::string_view item, std::vector<ScriptedKey>& keys) {
    // The name and when views point into this copy, so it has to live until the end of the
    // function.
    const std::string text = lower(item);
    const auto at = text.find('@');
    if (at == std::string::npos) return false;
    std::string_view name = std::string_view(text).substr(0, at);
    std::string_view when = std::string_view(text).substr(at + 1);

    ScriptedKey key;
    if (const auto w = when.find('w'); w != std::string_view::npos) {
        key.at_wait = true;
        // A bare "w" leaves wait at its default.
        if (w + 1 < when.size()) {
            const auto nth =
                parse_number<std::uint32_t>(when.substr(w + 1), 0, std::numeric_limits<std::uint32_t>::max());
            if (!nth) return false;
            key.wait = *nth;
        }
        when = when.substr(0, w);
    }
    // The upper limit leaves room for the release offset, so adding it to a tap's frame cannot
    // wrap round.
    const auto frame =
        parse_number<std::uint64_t>(when, 0, std::numeric_limits<std::uint64_t>::max() - release_after_frames);
    if (!frame) return false;

    // Tested before the + and - suffixes, which a typed item does not take. The size of 10 demands
    // exactly four hex digits: "typed:1e61" gives ascii 0x1e and scan 0x61.
    if (name.substr(0, 6) == "typed:") {
        const auto code = parse_number<std::uint16_t>(name.substr(6), 0, 0xFFFF, 16);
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
    // The pushed record is reused, so the release keeps the press's scan code and extended flag.
    if (kind == tap) {
        key.press = false;
        key.frame = *frame + release_after_frames;
        key.until_read = true;
        keys.push_back(key);
    }
    return true;
}

// Returns nothing on success, else the first bad piece as it was written. An empty piece, as in
// "a@1,,b@2" or after a trailing comma, returns an empty string, so test whether there is a value,
// not its length. Records read before the bad piece stay in keys.
std::optional<std::string> parse_key_list(std::string_view list, std::vector<ScriptedKey>& keys) {
    constexpr std::string_view blanks = " \t\r\n";
    // Room for every key at once: a tap is two, any other item one. A long
    // list then takes its own size and no more while it grows.
    std::size_t most = 0;
    // "a@5,b+@9" counts 2 + 1 = 3. A typed item counts as two but adds one, so the sum is an upper
    // bound.
    for (std::size_t at = list.find('@'); at != std::string_view::npos; at = list.find('@', at + 1))
        most += at > 0 && (list[at - 1] == '+' || list[at - 1] == '-') ? 1 : 2;
    keys.reserve(keys.size() + most);
    for (;;) {
        const std::size_t comma = list.find(',');
        std::string_view piece = list.substr(0, comma);
        // Between two commas at least one item; white space parts items too.
        bool any = false;
        while (!piece.empty()) {
            const std::size_t start = piece.find_first_not_of(blanks);
            if (start == std::string_view::npos) break;
            piece.remove_prefix(start);
            // The last item has no blank after it; the minimum turns npos into the piece's length.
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

// Writes one record as one item, so a tap's two records come out as a separate press and release.
std::string key_item(const ScriptedKey& key) {
    char code[16];
    std::string item;
    if (key.typed) {
        std::snprintf(code, sizeof code, "typed:%02x%02x", key.ascii, key.scan);
        item = code;
    } else {
        for (const NamedKey& k : named_keys)
            if (k.key.make == key.scan && k.key.extended == key.extended) item = k.name;
        // A key without a name is written as the hex form key_of reads, such as 0x1d or 0xe01d.
        if (item.empty()) {
            std::snprintf(code, sizeof code, key.extended ? "0xe0%02x" : "0x%02x", key.scan);
            item = code;
        }
        item += key.press ? '+' : '-';
    }
    item += '@' + std::to_string(key.frame);
    if (key.at_wait) {
        item += 'w';
        // Wait 0 is written as a bare "w".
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
    // The closing newline is among the blanks parse_key_list skips.
    return list + '\n';
}

}  // namespace host
