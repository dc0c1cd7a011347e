#include "host/web/page/page_viewer.h"

#include <emscripten.h>

#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>

#include "host/cli/key_list.h"
#include "host/web/page/page_input.h"

namespace host::web {

namespace {

// clang-format off
EM_JS(void, page_link, (const char* time, const char* keys, const char* label), {
    webHost.link(UTF8ToString(time), UTF8ToString(keys), UTF8ToString(label));
});
EM_JS(void, page_timeline, (int shown, int reached, const char* label, int paused, int speed, int volume), {
    webHost.timeline(shown, reached, UTF8ToString(label), paused !== 0, speed, volume);
});
// The viewer's panel over the picture: its lines, or "" for none.
EM_JS(void, page_panel, (const char* text), { webHost.panel(UTF8ToString(text)); });
// One line a scene: where it starts in track units, a tab, its name.
EM_JS(void, page_timeline_chapters, (const char* lines), { webHost.timelineChapters(UTF8ToString(lines)); });
// clang-format on

}  // namespace

std::string link_time(std::uint64_t time_us) {
    const auto ms = static_cast<unsigned long long>(time_us / 1000);
    char text[48];
    // M:SS.sss, and from the first hour on H:MM:SS.sss, as #t= takes it.
    if (ms < 3'600'000) std::snprintf(text, sizeof text, "%llu:%02llu.%03llu", ms / 60'000, ms / 1000 % 60, ms % 1000);
    else
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu.%03llu", ms / 3'600'000, ms / 60'000 % 60, ms / 1000 % 60,
                      ms % 1000);
    std::string t = text;
    while (t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
    return t;
}

void PageViewer::tell_page() {
    TimelineShown state{timeline_.shown_x(timeline_track_units),
                        timeline_.x_of(timeline_.furthest(), timeline_track_units),
                        timeline_.label(),
                        timeline_.paused(),
                        timeline_.speed(),
                        timeline_.heard_volume()};
    if (state != told_) {
        page_timeline(state.shown, state.reached, state.label.c_str(), state.paused ? 1 : 0, state.speed, state.volume);
        told_ = std::move(state);
    }
    // The figures move at every frame; four looks a second are enough to read them.
    if (panel_lines_ && emscripten_get_now() >= next_panel_ms_) {
        next_panel_ms_ = emscripten_get_now() + 250;
        std::vector<std::string> lines = panel_lines_();
        if (lines != told_panel_) {
            std::string text;
            for (const std::string& line : lines) text += line + '\n';
            page_panel(text.c_str());
            told_panel_ = std::move(lines);
        }
    }
    std::vector<ChapterShown> chapters;
    const auto xs = timeline_.chapter_xs(timeline_track_units);
    const auto named = timeline_.chapters();
    for (std::size_t i = 0; i < named.size() && i < xs.size(); ++i) chapters.push_back({xs[i], named[i].name});
    if (chapters != told_chapters_) {
        std::string lines;
        for (const ChapterShown& c : chapters) lines += std::to_string(c.at) + '\t' + c.name + '\n';
        page_timeline_chapters(lines.c_str());
        told_chapters_ = std::move(chapters);
    }
}

void PageViewer::link(std::uint64_t frame, const std::vector<ScriptedKey>& keys_to) {
    std::string keys;
    for (const ScriptedKey& k : keys_to) {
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
