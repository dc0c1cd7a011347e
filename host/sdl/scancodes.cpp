/*
 * Turns an SDL key position into the matching PC key by searching a constant table from the top.
 * The table uses SDL's enumerators alone and calls no SDL function, so a lookup works whether or
 * not the SDL library has been loaded. No state is kept between calls, and a key without a row
 * gives an empty result rather than an error.
 */
#include "host/sdl/scancodes.h"

#include <SDL_scancode.h>

namespace host {

namespace {

// Ties one SDL position to one PC key. The table of these is constexpr, so pc::set1 has to resolve
// each name while compiling, and nothing is built at start-up. To support another key, add a row;
// the search needs no change.
struct Row {
    // A position on the keyboard, not the character typed: SDL_SCANCODE_Q is the key right of Tab
    // even where the user's layout prints A on it. Each position appears in one row; a second row
    // for it would never be reached.
    SDL_Scancode sdl;
    // Keys that share a legend stay apart: the digit row's 0 is Digit0 and the keypad's is
    // Numpad0, and left and right Shift, Control and Alt have a row each.
    pc::Set1Key key;
};

// One row a key, in the order of the set 1 codes.
// clang-format off
constexpr Row rows[] = {
    {SDL_SCANCODE_ESCAPE, pc::set1("Escape")}, {SDL_SCANCODE_1, pc::set1("Digit1")},
    {SDL_SCANCODE_2, pc::set1("Digit2")}, {SDL_SCANCODE_3, pc::set1("Digit3")}, {SDL_SCANCODE_4, pc::set1("Digit4")},
    {SDL_SCANCODE_5, pc::set1("Digit5")}, {SDL_SCANCODE_6, pc::set1("Digit6")}, {SDL_SCANCODE_7, pc::set1("Digit7")},
    {SDL_SCANCODE_8, pc::set1("Digit8")}, {SDL_SCANCODE_9, pc::set1("Digit9")}, {SDL_SCANCODE_0, pc::set1("Digit0")},
    {SDL_SCANCODE_MINUS, pc::set1("Minus")}, {SDL_SCANCODE_EQUALS, pc::set1("Equal")},
    {SDL_SCANCODE_BACKSPACE, pc::set1("Backspace")}, {SDL_SCANCODE_TAB, pc::set1("Tab")},
    {SDL_SCANCODE_Q, pc::set1("KeyQ")}, {SDL_SCANCODE_W, pc::set1("KeyW")}, {SDL_SCANCODE_E, pc::set1("KeyE")},
    {SDL_SCANCODE_R, pc::set1("KeyR")}, {SDL_SCANCODE_T, pc::set1("KeyT")}, {SDL_SCANCODE_Y, pc::set1("KeyY")},
    {SDL_SCANCODE_U, pc::set1("KeyU")}, {SDL_SCANCODE_I, pc::set1("KeyI")}, {SDL_SCANCODE_O, pc::set1("KeyO")},
    {SDL_SCANCODE_P, pc::set1("KeyP")}, {SDL_SCANCODE_LEFTBRACKET, pc::set1("BracketLeft")},
    {SDL_SCANCODE_RIGHTBRACKET, pc::set1("BracketRight")}, {SDL_SCANCODE_RETURN, pc::set1("Enter")},
    {SDL_SCANCODE_LCTRL, pc::set1("ControlLeft")}, {SDL_SCANCODE_A, pc::set1("KeyA")},
    {SDL_SCANCODE_S, pc::set1("KeyS")}, {SDL_SCANCODE_D, pc::set1("KeyD")}, {SDL_SCANCODE_F, pc::set1("KeyF")},
    {SDL_SCANCODE_G, pc::set1("KeyG")}, {SDL_SCANCODE_H, pc::set1("KeyH")}, {SDL_SCANCODE_J, pc::set1("KeyJ")},
    {SDL_SCANCODE_K, pc::set1("KeyK")}, {SDL_SCANCODE_L, pc::set1("KeyL")},
    {SDL_SCANCODE_SEMICOLON, pc::set1("Semicolon")}, {SDL_SCANCODE_APOSTROPHE, pc::set1("Quote")},
    {SDL_SCANCODE_GRAVE, pc::set1("Backquote")}, {SDL_SCANCODE_LSHIFT, pc::set1("ShiftLeft")},
    {SDL_SCANCODE_BACKSLASH, pc::set1("Backslash")}, {SDL_SCANCODE_Z, pc::set1("KeyZ")},
    {SDL_SCANCODE_X, pc::set1("KeyX")}, {SDL_SCANCODE_C, pc::set1("KeyC")}, {SDL_SCANCODE_V, pc::set1("KeyV")},
    {SDL_SCANCODE_B, pc::set1("KeyB")}, {SDL_SCANCODE_N, pc::set1("KeyN")}, {SDL_SCANCODE_M, pc::set1("KeyM")},
    {SDL_SCANCODE_COMMA, pc::set1("Comma")}, {SDL_SCANCODE_PERIOD, pc::set1("Period")},
    {SDL_SCANCODE_SLASH, pc::set1("Slash")}, {SDL_SCANCODE_RSHIFT, pc::set1("ShiftRight")},
    {SDL_SCANCODE_KP_MULTIPLY, pc::set1("NumpadMultiply")}, {SDL_SCANCODE_LALT, pc::set1("AltLeft")},
    {SDL_SCANCODE_SPACE, pc::set1("Space")}, {SDL_SCANCODE_CAPSLOCK, pc::set1("CapsLock")},
    {SDL_SCANCODE_F1, pc::set1("F1")}, {SDL_SCANCODE_F2, pc::set1("F2")}, {SDL_SCANCODE_F3, pc::set1("F3")},
    {SDL_SCANCODE_F4, pc::set1("F4")}, {SDL_SCANCODE_F5, pc::set1("F5")}, {SDL_SCANCODE_F6, pc::set1("F6")},
    {SDL_SCANCODE_F7, pc::set1("F7")}, {SDL_SCANCODE_F8, pc::set1("F8")}, {SDL_SCANCODE_F9, pc::set1("F9")},
    {SDL_SCANCODE_F10, pc::set1("F10")}, {SDL_SCANCODE_NUMLOCKCLEAR, pc::set1("NumLock")},
    {SDL_SCANCODE_SCROLLLOCK, pc::set1("ScrollLock")}, {SDL_SCANCODE_KP_7, pc::set1("Numpad7")},
    {SDL_SCANCODE_KP_8, pc::set1("Numpad8")}, {SDL_SCANCODE_KP_9, pc::set1("Numpad9")},
    {SDL_SCANCODE_KP_MINUS, pc::set1("NumpadSubtract")}, {SDL_SCANCODE_KP_4, pc::set1("Numpad4")},
    {SDL_SCANCODE_KP_5, pc::set1("Numpad5")}, {SDL_SCANCODE_KP_6, pc::set1("Numpad6")},
    {SDL_SCANCODE_KP_PLUS, pc::set1("NumpadAdd")}, {SDL_SCANCODE_KP_1, pc::set1("Numpad1")},
    {SDL_SCANCODE_KP_2, pc::set1("Numpad2")}, {SDL_SCANCODE_KP_3, pc::set1("Numpad3")},
    {SDL_SCANCODE_KP_0, pc::set1("Numpad0")}, {SDL_SCANCODE_KP_PERIOD, pc::set1("NumpadDecimal")},
    {SDL_SCANCODE_NONUSBACKSLASH, pc::set1("IntlBackslash")}, {SDL_SCANCODE_F11, pc::set1("F11")},
    {SDL_SCANCODE_F12, pc::set1("F12")},
    // The keys the 101-key keyboard added, sent with E0h.
    {SDL_SCANCODE_KP_ENTER, pc::set1("NumpadEnter")}, {SDL_SCANCODE_RCTRL, pc::set1("ControlRight")},
    {SDL_SCANCODE_KP_DIVIDE, pc::set1("NumpadDivide")}, {SDL_SCANCODE_PRINTSCREEN, pc::set1("PrintScreen")},
    {SDL_SCANCODE_RALT, pc::set1("AltRight")}, {SDL_SCANCODE_HOME, pc::set1("Home")},
    {SDL_SCANCODE_UP, pc::set1("ArrowUp")}, {SDL_SCANCODE_PAGEUP, pc::set1("PageUp")},
    {SDL_SCANCODE_LEFT, pc::set1("ArrowLeft")}, {SDL_SCANCODE_RIGHT, pc::set1("ArrowRight")},
    {SDL_SCANCODE_END, pc::set1("End")}, {SDL_SCANCODE_DOWN, pc::set1("ArrowDown")},
    {SDL_SCANCODE_PAGEDOWN, pc::set1("PageDown")}, {SDL_SCANCODE_INSERT, pc::set1("Insert")},
    {SDL_SCANCODE_DELETE, pc::set1("Delete")}, {SDL_SCANCODE_LGUI, pc::set1("MetaLeft")},
    {SDL_SCANCODE_RGUI, pc::set1("MetaRight")}, {SDL_SCANCODE_APPLICATION, pc::set1("ContextMenu")},
};
// clang-format on

}  // namespace

// Gives back a copy of the key, so the caller holds nothing that points into the table. The
// argument is compared as a plain number and never cast to the enum, so a value outside SDL's
// range is harmless: it matches no row.
std::optional<pc::Set1Key> set1_key(int key) {
    // Stops at the first match: Escape takes one comparison, ContextMenu goes through the whole
    // table. The order of rows affects only this cost, not the answer.
    for (const Row& r : rows)
        if (r.sdl == key) return r.key;
    // Reached for positions the table leaves out, such as SDL_SCANCODE_PAUSE, SDL_SCANCODE_F13 or
    // SDL_SCANCODE_UNKNOWN; the caller must test the result before using it.
    return std::nullopt;
}

}  // namespace host
