/*
 * Keeps small pictures of the run in a vector sorted by frame, which the searches in has() and
 * nearest() depend on. take() admits a frame only if wants() finds it to be the first of a second
 * that step_ divides; when the vector outgrows its capacity, thin() doubles step_ and drops what
 * no longer fits. preview_at() joins these pictures to the timeline's own maths to answer for one
 * pointer position.
 */
#include "host/core/timeline_previews.h"

#include <algorithm>

#include "pc/vga_crtc.h"

namespace host {

namespace {

// The frame rate as a fraction, so that frames and seconds convert in whole numbers and no
// rounding error builds up over a long run.
constexpr std::uint64_t rate_num = pc::VgaCrtc::frame_rate_numerator;
constexpr std::uint64_t rate_den = pc::VgaCrtc::frame_rate_denominator;

// Two overloads, because binary_search in has() compares a picture with a bare frame number in
// either order.
std::uint64_t frame_key(std::uint64_t frame) { return frame; }
std::uint64_t frame_key(const TimelinePreview& p) { return p.frame; }

}  // namespace

std::uint64_t TimelinePreviews::second_of(std::uint64_t frame) { return frame * rate_den / rate_num; }

std::uint64_t TimelinePreviews::frame_of_second(std::uint64_t second) {
    // The first frame whose time is at least that: ceil(s * rate).
    return (second * rate_num + rate_den - 1) / rate_den;
}

bool TimelinePreviews::wants(std::uint64_t frame) const {
    const std::uint64_t second = second_of(frame);
    return second % step_ == 0 && frame_of_second(second) == frame;
}

pc::Picture TimelinePreviews::reduce(const pc::Picture& in) {
    pc::Picture out;
    out.width = width;
    out.height = height;
    out.rgb.assign(picture_bytes, 0);
    // A picture without a size, or with fewer bytes than its size needs, comes out black.
    if (in.width <= 0 || in.height <= 0 || in.rgb.size() < std::size_t(in.width) * in.height * 3) return out;
    for (int ty = 0; ty < height; ++ty) {
        // 200 lines give blocks of 4. With fewer source lines than target rows a block would be
        // empty, so the max keeps one line in it and n below is never 0.
        const int y0 = ty * in.height / height, y1 = std::max(y0 + 1, (ty + 1) * in.height / height);
        for (int tx = 0; tx < width; ++tx) {
            const int x0 = tx * in.width / width, x1 = std::max(x0 + 1, (tx + 1) * in.width / width);
            std::uint32_t sum[3] = {0, 0, 0};
            for (int y = y0; y < y1; ++y) {
                const std::uint8_t* p = &in.rgb[(std::size_t(y) * in.width + x0) * 3];
                for (int x = x0; x < x1; ++x, p += 3)
                    for (int c = 0; c < 3; ++c) sum[c] += p[c];
            }
            const auto n = static_cast<std::uint32_t>((y1 - y0) * (x1 - x0));
            std::uint8_t* o = &out.rgb[(std::size_t(ty) * width + tx) * 3];
            for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return out;
}

void TimelinePreviews::take(std::uint64_t frame, const pc::Picture& picture) {
    if (!wants(frame)) return;
    auto at = std::lower_bound(pictures_.begin(), pictures_.end(), frame,
                               [](const TimelinePreview& p, std::uint64_t f) { return p.frame < f; });
    if (at != pictures_.end() && at->frame == frame) {
        at->picture = reduce(picture);
        return;
    }
    pictures_.insert(at, TimelinePreview{frame, reduce(picture)});
    if (pictures_.size() > capacity) thin();
}

// The step doubles first because the test uses the new one: seconds 0 to 3600 shrink to 0, 2, ...
// 3600, which is 1801 pictures.
void TimelinePreviews::thin() {
    step_ *= 2;
    std::erase_if(pictures_, [this](const TimelinePreview& p) { return second_of(p.frame) % step_ != 0; });
}

// step_ stays as it is, so the stretch made anew is sampled at the current spacing.
void TimelinePreviews::forget_from(std::uint64_t frame) {
    std::erase_if(pictures_, [frame](const TimelinePreview& p) { return p.frame >= frame; });
}

bool TimelinePreviews::has(std::uint64_t frame) const {
    return std::binary_search(pictures_.begin(), pictures_.end(), frame,
                              [](const auto& a, const auto& b) { return frame_key(a) < frame_key(b); });
}

const TimelinePreview* TimelinePreviews::nearest(std::uint64_t frame) const {
    if (pictures_.empty()) return nullptr;
    auto after = std::lower_bound(pictures_.begin(), pictures_.end(), frame,
                                  [](const TimelinePreview& p, std::uint64_t f) { return p.frame < f; });
    if (after == pictures_.end()) return &pictures_.back();
    if (after == pictures_.begin()) return &*after;
    const auto before = std::prev(after);
    // A tie goes to the earlier picture. The pointer leads into the vector, so use it before the
    // next take() or forget_from().
    return frame - before->frame <= after->frame - frame ? &*before : &*after;
}

PreviewShown preview_at(const Timeline& timeline, const TimelinePreviews& previews, int x, int width) {
    PreviewShown shown;
    // A single pixel would make span 0, the divisor below.
    if (width < 2) return shown;
    const int at = std::clamp(x, 0, width - 1);
    shown.reached = at <= timeline.x_of(timeline.furthest(), width);
    // The first frame drawn at x, as Timeline::frame_at has it, but past the
    // furthest frame too: the time the pointer is at.
    const auto span = static_cast<std::uint64_t>(width - 1);
    shown.frame = shown.reached ? timeline.frame_at(at, width)
                                : (static_cast<std::uint64_t>(at) * timeline.extent() + span - 1) / span;
    shown.time = Timeline::time_text(shown.frame);
    if (shown.reached) shown.picture = previews.nearest(shown.frame);
    return shown;
}

}  // namespace host
