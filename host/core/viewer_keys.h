// The viewer's keys, by key position: the UI Events code names that
// pc/scan_codes.h gives every key of the PC keyboard. One table for every
// frontend: the window looks its SDL key positions up here, the page its
// KeyboardEvent.code, and --help and the manual list it. A key found here is
// the host's and never reaches the program.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "host/cli/options.h"
#include "host/core/viewer.h"
#include "host/core/viewer_input.h"

namespace host {

struct ViewerKeyBinding {
    std::string_view position;  // "Space", "ArrowLeft"
    ViewerKey key;
};

// Every binding, in the order --help lists the keys.
std::span<const ViewerKeyBinding> viewer_key_bindings();

// The viewer's key at `position`; none for a key that goes to the program.
std::optional<ViewerKey> viewer_key_at(std::string_view position);

// What a key did: went down, repeated while held (the host's key repeat),
// or came up.
enum class KeyMotion { press, repeat, release };

// A key event by its position, sorted: a press of a viewer's key goes to
// `asks`, its release nowhere (but fast-forward's: it ends), its repeat only
// for a key that steps (a frame, a seek, the volume), not one that toggles;
// any other key of the PC keyboard goes to `program` as set 1 bytes (E0h
// before an extended key; a repeat is the make code again, as the
// keyboard's typematic sends it); a position that is no key of the PC
// keyboard is ignored. A press of ESC also lets a paused run go on, so that
// the program gets it.
void sort_key_event(std::string_view position, KeyMotion motion, ViewerAsks& asks, std::vector<std::uint8_t>& program);

// The keys of the window as --help and the manual list them: the window's
// own (full screen, screenshot, close), then the viewer's, named by the
// keycaps of their positions above, then the bar; item_meaning() gives each
// its sound note only for a program that plays sound.
std::span<const DocumentedItem> documented_window_keys();

}  // namespace host
