#include "host/core/viewer_keys.h"

#include "pc/scan_codes.h"

namespace host {

namespace {

// A media player's keys.
constexpr ViewerKeyBinding bindings[] = {
    {"Space", ViewerKey::pause},
    {"Period", ViewerKey::step_forward},
    {"Comma", ViewerKey::step_back},
    {"ArrowLeft", ViewerKey::back_5s},
    {"ArrowRight", ViewerKey::forward_5s},
    {"ArrowDown", ViewerKey::back_60s},
    {"ArrowUp", ViewerKey::forward_60s},
    {"Home", ViewerKey::home},
    {"BracketLeft", ViewerKey::slower},
    {"BracketRight", ViewerKey::faster},
    {"Backspace", ViewerKey::normal_speed},
};

// Every position named is a key of the PC keyboard.
consteval bool all_are_keys() {
    for (const ViewerKeyBinding& b : bindings) (void)pc::set1(b.position);
    return true;
}
static_assert(all_are_keys());

}  // namespace

std::span<const ViewerKeyBinding> viewer_key_bindings() { return bindings; }

std::optional<ViewerKey> viewer_key_at(std::string_view position) {
    for (const ViewerKeyBinding& b : bindings)
        if (b.position == position) return b.key;
    return std::nullopt;
}

}  // namespace host
