// Scan code set 1: the bytes a PC keyboard sends to its controller
// (pc/keyboard.h). A key sends its make code when it goes down and its break
// code, the make code with bit 7 set, when it comes up; the keys the 101-key
// keyboard added send E0h before either. Keys are named by their position,
// as the UI Events key codes name them (a page's key events carry these
// names; the host's other key tables look their keys up here).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {

struct Set1Key {
    std::uint8_t make = 0;
    bool extended = false;  // sent after E0h
    bool operator==(const Set1Key&) const = default;
};

inline constexpr std::uint8_t set1_extended_prefix = 0xE0;
inline constexpr std::uint8_t set1_break_bit = 0x80;

constexpr std::uint8_t break_code(std::uint8_t make) { return static_cast<std::uint8_t>(make | set1_break_bit); }

// Hands `put` the bytes of one key event in the order the keyboard sends them.
template <typename Put>
constexpr void send_set1(Set1Key key, bool press, Put&& put) {
    if (key.extended) put(set1_extended_prefix);
    put(press ? key.make : break_code(key.make));
}

// A key a host taps on the user's behalf (a scripted key, ESC for a closed
// window) is held as long as a person's key press, about 100 ms (this many
// frames), and longer when the program has not read it by then
// (KeyQueue::last_key_read()).
inline constexpr std::uint64_t tap_release_frames = 7;

struct PositionKey {
    std::string_view position;
    Set1Key key;
};

// Every key of a 101/104-key keyboard and the 102nd key of the European
// layout, in the order of their codes.
// clang-format off
inline constexpr PositionKey set1_keys[] = {
    {"Escape", {0x01, false}}, {"Digit1", {0x02, false}}, {"Digit2", {0x03, false}}, {"Digit3", {0x04, false}},
    {"Digit4", {0x05, false}}, {"Digit5", {0x06, false}}, {"Digit6", {0x07, false}}, {"Digit7", {0x08, false}},
    {"Digit8", {0x09, false}}, {"Digit9", {0x0A, false}}, {"Digit0", {0x0B, false}}, {"Minus", {0x0C, false}},
    {"Equal", {0x0D, false}}, {"Backspace", {0x0E, false}}, {"Tab", {0x0F, false}}, {"KeyQ", {0x10, false}},
    {"KeyW", {0x11, false}}, {"KeyE", {0x12, false}}, {"KeyR", {0x13, false}}, {"KeyT", {0x14, false}},
    {"KeyY", {0x15, false}}, {"KeyU", {0x16, false}}, {"KeyI", {0x17, false}}, {"KeyO", {0x18, false}},
    {"KeyP", {0x19, false}}, {"BracketLeft", {0x1A, false}}, {"BracketRight", {0x1B, false}},
    {"Enter", {0x1C, false}}, {"ControlLeft", {0x1D, false}}, {"KeyA", {0x1E, false}}, {"KeyS", {0x1F, false}},
    {"KeyD", {0x20, false}}, {"KeyF", {0x21, false}}, {"KeyG", {0x22, false}}, {"KeyH", {0x23, false}},
    {"KeyJ", {0x24, false}}, {"KeyK", {0x25, false}}, {"KeyL", {0x26, false}}, {"Semicolon", {0x27, false}},
    {"Quote", {0x28, false}}, {"Backquote", {0x29, false}}, {"ShiftLeft", {0x2A, false}},
    {"Backslash", {0x2B, false}}, {"KeyZ", {0x2C, false}}, {"KeyX", {0x2D, false}}, {"KeyC", {0x2E, false}},
    {"KeyV", {0x2F, false}}, {"KeyB", {0x30, false}}, {"KeyN", {0x31, false}}, {"KeyM", {0x32, false}},
    {"Comma", {0x33, false}}, {"Period", {0x34, false}}, {"Slash", {0x35, false}},
    {"ShiftRight", {0x36, false}}, {"NumpadMultiply", {0x37, false}}, {"AltLeft", {0x38, false}},
    {"Space", {0x39, false}}, {"CapsLock", {0x3A, false}}, {"F1", {0x3B, false}}, {"F2", {0x3C, false}},
    {"F3", {0x3D, false}}, {"F4", {0x3E, false}}, {"F5", {0x3F, false}}, {"F6", {0x40, false}},
    {"F7", {0x41, false}}, {"F8", {0x42, false}}, {"F9", {0x43, false}}, {"F10", {0x44, false}},
    {"NumLock", {0x45, false}}, {"ScrollLock", {0x46, false}}, {"Numpad7", {0x47, false}},
    {"Numpad8", {0x48, false}}, {"Numpad9", {0x49, false}}, {"NumpadSubtract", {0x4A, false}},
    {"Numpad4", {0x4B, false}}, {"Numpad5", {0x4C, false}}, {"Numpad6", {0x4D, false}},
    {"NumpadAdd", {0x4E, false}}, {"Numpad1", {0x4F, false}}, {"Numpad2", {0x50, false}},
    {"Numpad3", {0x51, false}}, {"Numpad0", {0x52, false}}, {"NumpadDecimal", {0x53, false}},
    {"IntlBackslash", {0x56, false}}, {"F11", {0x57, false}}, {"F12", {0x58, false}},
    // sent after E0h
    {"NumpadEnter", {0x1C, true}}, {"ControlRight", {0x1D, true}}, {"NumpadDivide", {0x35, true}},
    {"PrintScreen", {0x37, true}}, {"AltRight", {0x38, true}}, {"Home", {0x47, true}},
    {"ArrowUp", {0x48, true}}, {"PageUp", {0x49, true}}, {"ArrowLeft", {0x4B, true}},
    {"ArrowRight", {0x4D, true}}, {"End", {0x4F, true}}, {"ArrowDown", {0x50, true}},
    {"PageDown", {0x51, true}}, {"Insert", {0x52, true}}, {"Delete", {0x53, true}}, {"MetaLeft", {0x5B, true}},
    {"MetaRight", {0x5C, true}}, {"ContextMenu", {0x5D, true}},
};
// clang-format on

// The key at `position`; a name not in the table does not compile.
consteval Set1Key set1(std::string_view position) {
    for (const PositionKey& k : set1_keys)
        if (k.position == position) return k.key;
    throw "no key at this position";
}

// The key at `position` as a host names it at run time (a page's
// KeyboardEvent.code); none for a position the keyboard does not have.
constexpr std::optional<Set1Key> set1_at(std::string_view position) {
    for (const PositionKey& k : set1_keys)
        if (k.position == position) return k.key;
    return std::nullopt;
}

// The position of `key`; empty for a code no key sends.
constexpr std::string_view set1_position(Set1Key key) {
    for (const PositionKey& k : set1_keys)
        if (k.key == key) return k.position;
    return {};
}

}  // namespace pc
