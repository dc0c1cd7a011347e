#include "host/core/viewer_keys.h"

#include <string>
#include <vector>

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

// The window's own keys, which no program and no viewer takes.
constexpr DocumentedItem window_keys[] = {
    {"Alt+Enter", "toggles full screen"},
    {"F12",
     "saves a screenshot as `screenshot_NNNN.png` in the folder the program was started from, or in the "
     "pictures folder (XDG_PICTURES_DIR) when started from a desktop; the window shows where"},
    {"Closing the window", "acts as ESC"},
};

// The bar: listed after the keys.
constexpr DocumentedItem bar_item = {
    "The bar",
    "after a viewer's key or a move of the mouse, a bar along the bottom of the window shows the time, the frame, "
    "the speed and the scene; a click or a drag on it seeks to the frame under the pointer"};

// What the viewer's keys do, a row for one key or a pair.
struct ViewerKeyDoc {
    ViewerKey first;
    std::optional<ViewerKey> second;
    std::string_view meaning;
    std::string_view sound_note = {};  // for a program that plays sound
};
constexpr ViewerKeyDoc viewer_docs[] = {
    {ViewerKey::pause, {}, "pauses and resumes: the run waits", ", silent"},
    {ViewerKey::step_forward, ViewerKey::step_back, "step one frame forward and back, paused"},
    {ViewerKey::back_5s, ViewerKey::forward_5s,
     "seek 5 s back and forward, exactly: the run is replayed to that frame with the keys before it"},
    {ViewerKey::back_60s, ViewerKey::forward_60s, "seek 60 s back and forward"},
    {ViewerKey::home, {}, "seeks to the start"},
    {ViewerKey::slower, ViewerKey::faster, "halve and double the speed, 1/8x to 8x", "; sound plays only at 1x"},
    {ViewerKey::normal_speed, {}, "goes back to 1x"},
};

// A key position as the keycap says it.
std::string keycap(std::string_view position) {
    constexpr std::pair<std::string_view, std::string_view> caps[] = {
        {"Period", "."},       {"Comma", ","},    {"ArrowLeft", "Left"}, {"ArrowRight", "Right"},
        {"ArrowDown", "Down"}, {"ArrowUp", "Up"}, {"BracketLeft", "["},  {"BracketRight", "]"},
    };
    for (const auto& [p, cap] : caps)
        if (p == position) return std::string(cap);
    return std::string(position);
}

std::string keycap_of(ViewerKey key) {
    for (const ViewerKeyBinding& b : bindings)
        if (b.key == key) return keycap(b.position);
    return {};
}

}  // namespace

std::span<const ViewerKeyBinding> viewer_key_bindings() { return bindings; }

void sort_key_event(std::string_view position, bool down, ViewerAsks& asks, std::vector<std::uint8_t>& program) {
    // The viewer's keys are the host's: they never reach the program.
    if (const auto viewer = viewer_key_at(position)) {
        if (down) asks.keys.push_back(*viewer);
        return;
    }
    if (const auto key = pc::set1_at(position))
        pc::send_set1(*key, down, [&](std::uint8_t b) { program.push_back(b); });
}

std::span<const DocumentedItem> documented_window_keys() {
    struct Table {
        std::vector<std::string> names;
        std::vector<DocumentedItem> items;
        Table() {
            names.reserve(std::size(viewer_docs));
            for (const ViewerKeyDoc& d : viewer_docs)
                names.push_back(keycap_of(d.first) + (d.second ? " and " + keycap_of(*d.second) : ""));
            items.assign(std::begin(window_keys), std::end(window_keys));
            for (std::size_t i = 0; i < names.size(); ++i)
                items.push_back({names[i], viewer_docs[i].meaning, viewer_docs[i].sound_note});
            items.push_back(bar_item);
        }
    };
    static const Table table;
    return table.items;
}

std::optional<ViewerKey> viewer_key_at(std::string_view position) {
    for (const ViewerKeyBinding& b : bindings)
        if (b.position == position) return b.key;
    return std::nullopt;
}

}  // namespace host
