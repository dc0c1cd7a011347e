#include "host/core/frame_presenter.h"

#include <algorithm>

#include "pc/vga_crtc.h"

namespace host {

namespace {

constexpr auto frame_interval =
    std::chrono::nanoseconds(1'000'000'000LL * pc::VgaCrtc::frame_rate_denominator / pc::VgaCrtc::frame_rate_numerator);

}  // namespace

void FramePresenter::restart() {
    p_.pacer.restart();
    show_lead_ = {};
    held_.clear();  // pictures of the machine before
    vga_ = nullptr;
}

void FramePresenter::present(const ShownFrame& frame, std::uint64_t machines) {
    machines_ = machines;
    if (viewer_ && viewer_->consume_schedule_change()) {
        p_.pacer.set_speed(viewer_->speed());
        show_lead_ = {};
    }
    vga_ = &frame.vga;
    const auto heard = p_.sound ? p_.sound->heard_at(frame.info.time_us) : std::nullopt;
    if (!heard) {
        show_held_until(std::nullopt);  // their sound stopped: they are late
        present_now(frame);
        return;
    }
    // Held until its sound is heard; the picture is copied only when it changed.
    const std::uint64_t version = frame.picture_version();
    if (held_.empty() || held_.back().version != version)
        held_.push_back({frame.info, std::make_shared<const pc::Picture>(frame.picture()), version});
    else held_.push_back({frame.info, held_.back().picture, version});
    // The machine goes on at its own schedule; until then the held frames are shown.
    const auto now = p_.pacer.clock().now();
    const auto machine_due = now + p_.pacer.delay(frame.info.time_us, now);
    show_held_until(machine_due);
    if (p_.pacer.clock().now() < machine_due) p_.pacer.clock().sleep_until(machine_due);
}

void FramePresenter::show_held_until(std::optional<WallClock::time_point> until) {
    while (!held_.empty()) {
        const HeldFrame& f = held_.front();
        const auto now = p_.pacer.clock().now();
        auto due = p_.sound ? p_.sound->heard_at(f.info.time_us) : std::nullopt;
        if (!due || *due > now + max_hold) due = now;
        const auto lead = p_.vsync ? WallClock::duration{} : show_lead_;
        if (until && *due - lead > *until) return;
        if (*due - lead > now) p_.pacer.clock().sleep_until(*due - lead);
        const HeldFrame frame_held = f;
        held_.pop_front();
        const ShownFrame frame(frame_held.info, *vga_, *frame_held.picture, machines_);
        if (timeline_) timeline_->show(frame.info.number);
        if (!p_.presenter.prepare(frame)) continue;
        // Under vsync a frame whose successor is due already is not presented.
        if (p_.vsync && !held_.empty()) {
            const auto next = p_.sound->heard_at(held_.front().info.time_us);
            if (next && *next <= p_.pacer.clock().now()) continue;
        }
        show_prepared(frame_held.info.time_us, *due);
    }
}

void FramePresenter::show_held_now() {
    if (!held_.empty()) show_held_until(std::nullopt);
}

void FramePresenter::show_held() {
    if (p_.sound) p_.sound->ending();
    if (!held_.empty()) show_held_until(std::nullopt);
}

void FramePresenter::present_now(const ShownFrame& frame) {
    if (timeline_) timeline_->show(frame.info.number);
    const bool changed = p_.presenter.prepare(frame);
    // Under vsync the present itself waits for the refresh: no lead.
    const auto due = p_.pacer.wait_for(frame.info.time_us, changed && !p_.vsync ? show_lead_ : WallClock::duration{});
    if (!changed) return;
    if (p_.vsync && p_.pacer.clock().now() >= due + frame_interval) return;  // its successor is due already
    show_prepared(frame.info.time_us, due);
}

void FramePresenter::show_prepared(std::uint64_t time_us, WallClock::time_point due) {
    const auto start = p_.pacer.clock().now();
    p_.presenter.show();
    const auto shown = p_.pacer.clock().now();
    p_.stats.presented(shown - due, shown);
    if (p_.sound) p_.sound->picture_shown(time_us, shown);
    show_lead_ = std::min<WallClock::duration>((3 * show_lead_ + (shown - start)) / 4, max_show_lead);
}

}  // namespace host
