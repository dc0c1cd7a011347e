#include "host/web/page/page_viewer.h"

#include <emscripten.h>

#include <cstdio>
#include <optional>
#include <string_view>

#include "host/cli/key_list.h"
#include "host/core/viewer_keys.h"

namespace host::web {

namespace {

// clang-format off
// The next viewer's key the page took (its KeyboardEvent.code) into `code`; false when none.
EM_JS(int, take_viewer_key, (char* code, int size), {
    const c = webHost.takeViewerKey();
    if (!c) return 0;
    stringToUTF8(c, code, size);
    return 1;
});
// Where the latest tap or drag on the timeline asks to go, in track units; -1: nowhere.
EM_JS(int, take_timeline_seek, (), { return webHost.takeTimelineSeek(); });
EM_JS(int, take_link_wanted, (), { return webHost.takeLinkWanted() ? 1 : 0; });
EM_JS(void, page_link, (const char* time, const char* keys, const char* label), {
    webHost.link(UTF8ToString(time), UTF8ToString(keys), UTF8ToString(label));
});
EM_JS(void, page_timeline, (int shown, int reached, const char* label, int paused, int speed), {
    webHost.timeline(shown, reached, UTF8ToString(label), paused !== 0, speed);
});
// One line a scene: where it starts in track units, a tab, its name.
EM_JS(void, page_timeline_chapters, (const char* lines), { webHost.timelineChapters(UTF8ToString(lines)); });
// clang-format on

}  // namespace

std::string link_time(std::uint64_t time_us) {
    const std::uint64_t ms = time_us / 1000;
    char text[48];
    std::snprintf(text, sizeof text, "%llu:%02llu.%03llu", static_cast<unsigned long long>(ms / 60'000),
                  static_cast<unsigned long long>(ms / 1000 % 60), static_cast<unsigned long long>(ms % 1000));
    std::string t = text;
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
    return t;
}

void PageViewer::after_frame(std::uint64_t, pc::KeyQueue&) {
    take_actions();
    if (viewer_.paused()) {
        viewer_.settle();
        // The frame paused on is on the canvas, though the display's refresh had passed it by.
        presenter_.show_skipped();
    }
    tell_page();
    // Paused: the frame stays on the canvas, and the page has its turn at
    // each animation frame, until the viewer lets the run go on.
    while (viewer_.paused() && !viewer_.seeking() && !viewer_.take_step()) {
        clock_.sleep_until(clock_.now());
        take_actions();
        tell_page();
    }
}

void PageViewer::ended() { tell_page(); }

void PageViewer::take_actions() {
    char code[32];
    while (take_viewer_key(code, sizeof code))
        if (const auto key = viewer_key_at(code)) viewer_.press(*key, timeline_.shown());
    if (const int at = take_timeline_seek(); at >= 0) viewer_.go_to(timeline_.frame_at(at, track_units));
    if (take_link_wanted()) answer_link();
}

void PageViewer::tell_page() {
    const int shown = timeline_.shown_x(track_units), reached = timeline_.x_of(timeline_.furthest(), track_units);
    const std::string label = timeline_.label();
    std::string state = std::to_string(shown) + ' ' + std::to_string(reached) + ' ' +
                        std::to_string(timeline_.speed()) + (timeline_.paused() ? " p " : " - ") + label;
    if (state != told_) {
        told_ = std::move(state);
        page_timeline(shown, reached, label.c_str(), timeline_.paused() ? 1 : 0, timeline_.speed());
    }
    std::string chapters;
    const auto xs = timeline_.chapter_xs(track_units);
    const auto named = timeline_.chapters();
    for (std::size_t i = 0; i < named.size() && i < xs.size(); ++i)
        chapters += std::to_string(xs[i]) + '\t' + named[i].name + '\n';
    if (chapters != told_chapters_) {
        told_chapters_ = std::move(chapters);
        page_timeline_chapters(told_chapters_.c_str());
    }
}

void PageViewer::answer_link() {
    const std::uint64_t frame = timeline_.shown();
    std::string keys;
    for (const ScriptedKey& k : viewer_.keys_to(frame)) {
        if (!keys.empty()) keys += ',';
        keys += key_item(k);
    }
    // A time pins the frame for --from only when it is the frame's own.
    const std::optional<std::uint64_t> time_us = presenter_.time_of(frame);
    const std::string time = time_us ? link_time(*time_us) : std::to_string(frame);
    const std::string label = Timeline::time_text(frame) + ", frame " + std::to_string(frame);
    page_link(time.c_str(), keys.c_str(), label.c_str());
}

}  // namespace host::web
