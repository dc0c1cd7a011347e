/*
 * Records where the scene name changes as frames are shown, and derives from those marks and the
 * furthest frame seen the texts, scene jumps and bar positions of a timeline. The marks stay
 * sorted by start frame, which the binary searches rely on. Drawing and clicking share one scale,
 * the extent, so a pixel and its frame agree.
 */
#include "host/core/timeline.h"

#include <algorithm>
#include <cstdio>

#include "pc/vga_crtc.h"

namespace host {

namespace {

constexpr std::uint64_t rate_num = pc::VgaCrtc::frame_rate_numerator;
constexpr std::uint64_t rate_den = pc::VgaCrtc::frame_rate_denominator;

}  // namespace

void Timeline::seen(std::uint64_t frame, std::string_view chapter) {
    furthest_ = std::max(furthest_, frame);
    // The first mark after the frame; the one before it is the scene in force.
    auto after = std::upper_bound(marks_.begin(), marks_.end(), frame,
                                  [](std::uint64_t f, const TimelineChapter& m) { return f < m.start; });
    // A mark is kept only where the name changes, so the name to compare with is that of the mark
    // before this frame, or empty at the start.
    const bool at_frame = after != marks_.begin() && std::prev(after)->start == frame;
    auto in_force = at_frame ? std::prev(after) : after;
    const std::string_view before = in_force == marks_.begin() ? std::string_view() : std::prev(in_force)->name;
    if (at_frame) {
        // Seen again (a replay): the scene may have started elsewhere this time.
        if (chapter == before) marks_.erase(in_force);
        else in_force->name = chapter;
        return;
    }
    if (chapter != before) marks_.insert(after, TimelineChapter{frame, std::string(chapter)});
}

void Timeline::forget_from(std::uint64_t frame) {
    // Frame 0 has no predecessor, and the unsigned subtraction would wrap.
    if (frame <= furthest_) furthest_ = frame > 0 ? frame - 1 : 0;
    std::erase_if(marks_, [frame](const TimelineChapter& m) { return m.start >= frame; });
    if (on_forget_) on_forget_(frame);
}

std::uint64_t Timeline::frame_of_minute(std::uint64_t minutes) {
    // The first frame whose time is at least that: ceil(t * rate).
    return (minutes * 60 * rate_num + rate_den - 1) / rate_den;
}

std::uint64_t Timeline::extent() const {
    // Whole minutes reached plus one: the bar ends past the furthest frame and is never empty, so
    // x_of() can divide by it.
    const std::uint64_t minutes = furthest_ * rate_den / (60 * rate_num) + 1;
    return frame_of_minute(minutes);
}

std::vector<TimelineChapter> Timeline::chapters() const {
    std::vector<TimelineChapter> named;
    for (const TimelineChapter& m : marks_)
        if (!m.name.empty()) named.push_back(m);
    return named;
}

std::string Timeline::chapter_at(std::uint64_t frame) const {
    auto after = std::upper_bound(marks_.begin(), marks_.end(), frame,
                                  [](std::uint64_t f, const TimelineChapter& m) { return f < m.start; });
    return after == marks_.begin() ? std::string() : std::prev(after)->name;
}

std::string Timeline::time_text(std::uint64_t frame) {
    // Rounded to the nearest tenth before the split, so 59.96 seconds becomes 600 tenths and
    // prints 1:00.0, not 0:60.0.
    const auto tenths = static_cast<unsigned long long>((frame * rate_den * 10 + rate_num / 2) / rate_num);
    char buf[48];
    // M:SS.s, and from the first hour on H:MM:SS.s, as --from and #t= take it.
    if (tenths < 36000) std::snprintf(buf, sizeof buf, "%llu:%02llu.%llu", tenths / 600, tenths / 10 % 60, tenths % 10);
    else
        std::snprintf(buf, sizeof buf, "%llu:%02llu:%02llu.%llu", tenths / 36000, tenths / 600 % 60, tenths / 10 % 60,
                      tenths % 10);
    return buf;
}

std::string Timeline::speed_text(int speed) {
    // The speed is a power of two: 2 gives 4x, -2 gives 1/4x. The cap at 30 keeps the shift within
    // an int.
    if (speed >= 0) return std::to_string(1 << std::min(speed, 30)) + "x";
    return "1/" + std::to_string(1 << std::min(-speed, 30)) + "x";
}

std::vector<std::string> Timeline::label_items() const {
    std::vector<std::string> items = {time_text(shown_), "frame " + std::to_string(shown_), speed_text(speed())};
    if (viewer_ && viewer_->at_end()) items.push_back("end");
    else if (paused()) items.push_back("paused");
    if (std::string name = chapter_at(shown_); !name.empty()) items.push_back(std::move(name));
    if (viewer_ && viewer_->loop_a())
        items.push_back("loop " + time_text(*viewer_->loop_a()) + "-" +
                        (viewer_->loop_b() ? time_text(*viewer_->loop_b()) : std::string("B?")));
    if (viewer_ && viewer_->muted()) items.push_back("muted");
    else if (viewer_ && viewer_->volume() != 100) items.push_back("volume " + std::to_string(viewer_->volume()) + "%");
    return items;
}

std::optional<std::uint64_t> Timeline::next_scene(std::uint64_t frame) const {
    for (const TimelineChapter& c : chapters())
        if (c.start > frame) return c.start;
    return std::nullopt;
}

std::optional<std::uint64_t> Timeline::previous_scene(std::uint64_t frame, std::uint64_t near) const {
    std::optional<std::uint64_t> current, before;
    for (const TimelineChapter& c : chapters()) {
        if (c.start > frame) break;
        before = current;
        current = c.start;
    }
    // Less than `near` frames into a scene, the jump goes to the one before. With scenes at 100
    // and 500 and `near` 50, frame 600 gives 500 and frame 520 gives 100. The first scene has none
    // before it and gives its own start.
    if (current && frame - *current >= near) return current;
    return before ? before : current;
}

std::string Timeline::label() const {
    std::string text;
    for (const std::string& item : label_items()) text += (text.empty() ? "" : "  ") + item;
    return text;
}

int Timeline::x_of(std::uint64_t frame, int width) const {
    if (width < 2) return 0;
    const std::uint64_t end = extent();
    // Frames past the end land on the last pixel, width - 1.
    const std::uint64_t x = std::min(frame, end) * static_cast<std::uint64_t>(width - 1) / end;
    return static_cast<int>(x);
}

std::vector<int> Timeline::chapter_xs(int width) const {
    std::vector<int> xs;
    for (const TimelineChapter& m : marks_)
        if (!m.name.empty()) xs.push_back(x_of(m.start, width));
    return xs;
}

std::uint64_t Timeline::frame_at(int x, int width) const {
    if (width < 2) return 0;
    const auto span = static_cast<std::uint64_t>(width - 1);
    const auto at = static_cast<std::uint64_t>(std::clamp(x, 0, width - 1));
    // The first frame drawn at x: x_of() gives x back while the bar has
    // fewer pixels than frames.
    const std::uint64_t frame = (at * extent() + span - 1) / span;
    // The bar runs on beyond what was seen; a position there means the furthest frame.
    return std::min(frame, furthest_);
}

}  // namespace host
