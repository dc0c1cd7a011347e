#include "host/web/page/page_input.h"

#include <emscripten.h>

#include <algorithm>

#include "host/core/go_to_entry.h"
#include "host/core/viewer_keys.h"
#include "host/web/page/page_run_ahead.h"

namespace host::web {

namespace {

// The page frontend's input, while there is one.
PageInput* listening = nullptr;

// clang-format off
// The go-to typed on the picture: its line while typing (`typing` 1), what
// was wrong with it after Enter (0), or "" once it is gone.
EM_JS(void, page_go_to_entry, (const char* text, int typing), { webHost.goToEntry(UTF8ToString(text), typing !== 0); });
// clang-format on

}  // namespace

PageInput::PageInput(const Timeline& timeline) : timeline_(timeline) { listening = this; }

PageInput::~PageInput() {
    if (listening == this) listening = nullptr;
}

void PageInput::key(std::string_view code, KeyMotion motion) {
    // g opens the go-to entry, which takes every key while open, as the window's does.
    const bool down = motion != KeyMotion::release;
    if (go_to_entry_.key(code, down, asks_)) {
        if (down) page_go_to_entry(go_to_entry_.shown().value_or("").c_str(), go_to_entry_.typing() ? 1 : 0);
        return;
    }
    sort_key_event(code, motion, asks_, program_bytes_);
    const auto inspector = std::find(asks_.keys.begin(), asks_.keys.end(), ViewerKey::inspector);
    if (inspector == asks_.keys.end()) return;
    asks_.keys.erase(inspector);
    if (inspector_key_) inspector_key_();
}

void PageInput::timeline_seek(int at) {
    asks_.seek_to = timeline_.frame_at(std::clamp(at, 0, timeline_track_units), timeline_track_units);
}

void PageInput::link_wanted() { asks_.link_wanted = true; }

bool PageInput::go_to(std::string_view text) {
    const auto frame = frame_of_typed(text);
    if (frame) asks_.seek_to = std::min(*frame, furthest_ahead_frame());
    return frame.has_value();
}

void PageInput::volume(int percent) { asks_.volume = std::clamp(percent, 0, 100); }

void PageInput::read(ViewerAsks& asks) {
    asks.keys.insert(asks.keys.end(), asks_.keys.begin(), asks_.keys.end());
    if (asks_.seek_to) asks.seek_to = asks_.seek_to;
    if (asks_.volume) asks.volume = asks_.volume;
    asks.link_wanted = asks.link_wanted || asks_.link_wanted;
    asks.let_run = asks.let_run || asks_.let_run;
    asks_ = {};
    // A frame is shown: a stop that came too late for its run ahead is no one's.
    stop_run_ahead_ = false;
}

RunAheadAsks PageInput::take_run_ahead_asks() {
    RunAheadAsks asks;
    asks.seek_to = asks_.seek_to;
    asks_.seek_to.reset();
    // A stop that came with a new seek is the old run's: the seek goes on.
    asks.stop = stop_run_ahead_ && !asks.seek_to;
    stop_run_ahead_ = false;
    return asks;
}

bool PageInput::pass_program_keys(pc::KeyQueue& keys) {
    if (program_bytes_.empty()) return false;
    keys.scan_codes(program_bytes_);
    program_bytes_.clear();
    return true;
}

}  // namespace host::web

extern "C" {

EMSCRIPTEN_KEEPALIVE void page_key(const char* code, int motion) {
    using host::KeyMotion;
    if (host::web::listening && code)
        host::web::listening->key(code, motion == 2 ? KeyMotion::repeat
                                        : motion    ? KeyMotion::press
                                                    : KeyMotion::release);
}

EMSCRIPTEN_KEEPALIVE void page_timeline_seek(int track_units) {
    if (host::web::listening) host::web::listening->timeline_seek(track_units);
}

EMSCRIPTEN_KEEPALIVE int page_go_to(const char* text) {
    return host::web::listening && text && host::web::listening->go_to(text) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void page_volume(int percent) {
    if (host::web::listening) host::web::listening->volume(percent);
}

EMSCRIPTEN_KEEPALIVE void page_run_ahead_stop() {
    if (host::web::listening) host::web::listening->stop_run_ahead();
}

EMSCRIPTEN_KEEPALIVE void page_link_wanted() {
    if (host::web::listening) host::web::listening->link_wanted();
}
}
