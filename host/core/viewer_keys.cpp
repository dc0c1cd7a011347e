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
    {"PageUp", ViewerKey::previous_scene},
    {"PageDown", ViewerKey::next_scene},
    {"Digit9", ViewerKey::volume_down},
    {"Digit0", ViewerKey::volume_up},
    {"KeyM", ViewerKey::mute},
    {"Slash", ViewerKey::help},
    {"F1", ViewerKey::help},
    {"KeyI", ViewerKey::stats},
    {"Tab", ViewerKey::fast_forward},
    {"KeyL", ViewerKey::loop},
    {"KeyG", ViewerKey::go_to},
    {"KeyC", ViewerKey::next_look},
};

// The keys that act again while held, as a media player's seek and volume
// keys do; a held toggle (pause, mute, a panel) acts once.
constexpr bool steps(ViewerKey key) {
    switch (key) {
    case ViewerKey::step_forward:
    case ViewerKey::step_back:
    case ViewerKey::back_5s:
    case ViewerKey::forward_5s:
    case ViewerKey::back_60s:
    case ViewerKey::forward_60s:
    case ViewerKey::volume_down:
    case ViewerKey::volume_up: return true;
    default: return false;
    }
}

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
    std::string_view sound_note = {};  // for a program that plays sound; a row without a meaning is for it alone
};
constexpr ViewerKeyDoc viewer_docs[] = {
    {ViewerKey::pause,
     {},
     "pauses and resumes (ESC resumes too and goes on to the program): the run waits",
     ", silent"},
    {ViewerKey::step_forward, ViewerKey::step_back, "step one frame forward and back, paused"},
    {ViewerKey::back_5s, ViewerKey::forward_5s,
     "seek 5 s back and forward, exactly: the run is replayed to that frame with the keys before it"},
    {ViewerKey::back_60s, ViewerKey::forward_60s, "seek 60 s back and forward"},
    {ViewerKey::home, {}, "seeks to the start"},
    {ViewerKey::slower, ViewerKey::faster, "halve and double the speed, 1/8x to 8x", "; sound plays only at 1x"},
    {ViewerKey::normal_speed, {}, "goes back to 1x"},
    {ViewerKey::previous_scene, ViewerKey::next_scene,
     "go to the start of the scene before (or of this one, 2 s or more into it) and of the next one (the scenes "
     "recordings mark as chapters)"},
    {ViewerKey::volume_down,
     ViewerKey::volume_up,
     {},
     "turn the volume you hear down and up by 5% (100% at most); traces, WAV files and recordings keep the music "
     "as the program plays it"},
    {ViewerKey::mute, {}, {}, "mutes and unmutes what you hear"},
    {ViewerKey::go_to,
     {},
     "or Ctrl+G: go to a frame or a time typed on the picture (`1234`, `1:23.5`; Enter goes, ESC leaves; the "
     "page has a field)"},
    {ViewerKey::fast_forward, {}, "held, plays at 8x until let go"},
    {ViewerKey::next_look, {}, "the window's next look: sharp, crt, pixels (--look)"},
    {ViewerKey::loop,
     {},
     "sets the loop's start A at the frame shown, then its end B: from B the run goes back to A, exactly, again and "
     "again; a third press ends the loop"},
    {ViewerKey::help, {}, "shows and hides these keys over the picture"},
    {ViewerKey::stats,
     {},
     "shows and hides the live figures --stats prints at the end: frame, time, speed, present error",
     ", sound latency and offset"},
};

// A key position as the keycap says it.
std::string keycap(std::string_view position) {
    constexpr std::pair<std::string_view, std::string_view> caps[] = {
        {"Period", "."},   {"Comma", ","},       {"ArrowLeft", "Left"}, {"ArrowRight", "Right"}, {"ArrowDown", "Down"},
        {"ArrowUp", "Up"}, {"BracketLeft", "["}, {"BracketRight", "]"}, {"PageUp", "PgUp"},      {"PageDown", "PgDn"},
        {"Digit9", "9"},   {"Digit0", "0"},      {"KeyM", "m"},         {"Slash", "?"},          {"KeyI", "i"},
        {"KeyL", "l"},     {"KeyG", "g"},        {"KeyC", "c"},
    };
    for (const auto& [p, cap] : caps)
        if (p == position) return std::string(cap);
    return std::string(position);
}

// Every keycap of a key's positions ("? or F1").
std::string keycap_of(ViewerKey key) {
    std::string caps;
    for (const ViewerKeyBinding& b : bindings)
        if (b.key == key) caps += (caps.empty() ? "" : " or ") + keycap(b.position);
    return caps;
}

}  // namespace

std::span<const ViewerKeyBinding> viewer_key_bindings() { return bindings; }

void sort_key_event(std::string_view position, KeyMotion motion, ViewerAsks& asks, std::vector<std::uint8_t>& program) {
    const bool down = motion != KeyMotion::release;
    // The viewer's keys are the host's: they never reach the program.
    if (const auto viewer = viewer_key_at(position)) {
        if (motion == KeyMotion::press || (motion == KeyMotion::repeat && steps(*viewer))) asks.keys.push_back(*viewer);
        // A key held for as long as it is down.
        else if (motion == KeyMotion::release && *viewer == ViewerKey::fast_forward)
            asks.keys.push_back(ViewerKey::fast_forward_end);
        return;
    }
    // ESC is the program's way out: a pause must not keep it from it.
    if (down && position == "Escape") asks.let_run = true;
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
