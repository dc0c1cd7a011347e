// The viewer's keys, by key position: the UI Events code names that
// pc/scan_codes.h gives every key of the PC keyboard. One table for every
// frontend: the window looks its SDL key positions up here, the page its
// KeyboardEvent.code, and --help and the manual list it. A key found here is
// the host's and never reaches the program.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "host/core/viewer.h"

namespace host {

struct ViewerKeyBinding {
    std::string_view position;  // "Space", "ArrowLeft"
    ViewerKey key;
};

// Every binding, in the order --help lists the keys.
std::span<const ViewerKeyBinding> viewer_key_bindings();

// The viewer's key at `position`; none for a key that goes to the program.
std::optional<ViewerKey> viewer_key_at(std::string_view position);

}  // namespace host
