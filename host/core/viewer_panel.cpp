/*
 * Builds the lines of text shown over the picture. The help breaks each documented key's text at
 * spaces to the panel's width; the figures, formatted from the timeline, the present statistics
 * and the sound's, are not wrapped. The viewer's two flags choose what goes into the panel. No
 * state is kept here between calls, so the figures are formatted afresh each time.
 */
#include "host/core/viewer_panel.h"

#include <cstdio>

#include "host/core/viewer_keys.h"

namespace host {

namespace {

// `text` in lines of at most `columns`, broken at spaces, each after `indent`
// but the first.
void wrap(std::string_view text, std::size_t columns, std::size_t indent, std::vector<std::string>& lines) {
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(start, end - start);
        // The 1 is the space before the word: at 40 columns, a line of 35 characters takes a word
        // of 4 but not one of 5. A word longer than the panel is not split and runs past its edge.
        if (!line.empty() && line.size() + 1 + word.size() > columns) {
            lines.push_back(line);
            line = std::string(indent, ' ');
        } else if (!line.empty() && line.back() != ' ') {
            line += ' ';
        }
        line += word;
        start = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
}

std::string ms(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", value);
    return text;
}

}  // namespace

std::vector<std::string> viewer_help_lines(std::size_t columns) {
    std::vector<std::string> lines = {"Keys (? or F1 hides them)"};
    constexpr std::size_t name_w = 16;
    for (const DocumentedItem& item : documented_window_keys()) {
        std::string name(item.name);
        if (name.size() < name_w) name.resize(name_w, ' ');
        else name += ' ';
        // The backticks around literals are dropped: `1234` is shown as 1234.
        std::string meaning;
        for (const char c : item.meaning)
            if (c != '`') meaning += c;
        wrap(name + meaning, columns, name_w, lines);
    }
    return lines;
}

std::vector<std::string> viewer_stats_lines(const Timeline& timeline, const PresentStats& stats,
                                            const SoundFigures* sound) {
    std::vector<std::string> lines = {timeline.label()};
    // The quantiles come in microseconds: 2500 is shown as 2.50 ms.
    lines.push_back("presented " + std::to_string(stats.presented_count()) + ", late " + std::to_string(stats.late()) +
                    ", present error p50 " + ms(stats.error_quantile_us(0.5) / 1000) + " p99 " +
                    ms(stats.error_quantile_us(0.99) / 1000));
    // Without latencies there is nothing to take a quantile of, so an empty list reads like no
    // device.
    if (sound && !sound->latencies_ms.empty())
        lines.push_back("sound latency p50 " + ms(quantile(sound->latencies_ms, 0.5)) + " p99 " +
                        ms(quantile(sound->latencies_ms, 0.99)) + ", offset p50 " +
                        ms(quantile(sound->offsets_ms, 0.5)) + ", underruns " + std::to_string(sound->underruns));
    else lines.push_back("no sound playing");
    return lines;
}

std::vector<std::string> viewer_panel_lines(const Viewer& viewer, const Timeline& timeline, const PresentStats& stats,
                                            const SoundFigures* sound, std::size_t columns) {
    std::vector<std::string> lines;
    if (viewer.stats_shown()) lines = viewer_stats_lines(timeline, stats, sound);
    if (viewer.help_shown()) {
        // The blank line is added only between the two parts.
        if (!lines.empty()) lines.emplace_back();
        for (std::string& line : viewer_help_lines(columns)) lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace host
