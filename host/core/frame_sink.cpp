#include "host/core/frame_sink.h"

#include <algorithm>
#include <stdexcept>

#include "pc/exit.h"
#include "pc/vga_crtc.h"

namespace host {

namespace {

constexpr auto frame_interval =
    std::chrono::nanoseconds(1'000'000'000LL * pc::VgaCrtc::frame_rate_denominator / pc::VgaCrtc::frame_rate_numerator);

}  // namespace

void FrameSink::frame_shown(const pc::FrameInfo& info, const pc::Vga& vga) {
    if (stop_check_) stop_check_();
    if (restart_) {
        restart_ = false;
        ++machines_;
        throw RestartRun{};
    }
    // Only a run that shows its frames has a timeline to draw.
    if (timeline_ && presenting_) timeline_->seen(info.number, chapters_ ? chapters_->current() : std::string());
    if (gate_ && !gate_->frame(info.number, info.time_us)) return;
    const ShownFrame frame(info, vga, picture_, machines_);
    try {
        outputs_.frame(frame);
        if (presenting_) present(frame);
    } catch (const std::runtime_error& e) {  // an OutputError, or the window could not be made
        failure_ = e.what();
        throw pc::HostStop{1};
    }
    if (limit_.reached(info.number, gate_ ? gate_->first_frame() : 0)) throw pc::HostStop{0};
    for (FrameStep* step : steps_) step->after_frame(info.number);
}

void FrameSink::restart_pacing() {
    if (presenting_) presenting_->pacer.restart();
    show_lead_ = {};
    held_.clear();  // pictures of the machine before
    vga_ = nullptr;
}

void FrameSink::present(const ShownFrame& frame) {
    Presenting& p = *presenting_;
    if (viewer_ && viewer_->consume_schedule_change()) {
        p.pacer.set_speed(viewer_->speed());
        show_lead_ = {};
    }
    vga_ = &frame.vga;
    const auto heard = p.sound ? p.sound->heard_at(frame.info.time_us) : std::nullopt;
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
    const auto now = p.pacer.clock().now();
    const auto machine_due = now + p.pacer.delay(frame.info.time_us, now);
    show_held_until(machine_due);
    if (p.pacer.clock().now() < machine_due) p.pacer.clock().sleep_until(machine_due);
}

void FrameSink::show_held_until(std::optional<WallClock::time_point> until) {
    Presenting& p = *presenting_;
    while (!held_.empty()) {
        const HeldFrame& f = held_.front();
        const auto now = p.pacer.clock().now();
        auto due = p.sound ? p.sound->heard_at(f.info.time_us) : std::nullopt;
        if (!due || *due > now + max_hold) due = now;
        const auto lead = p.vsync ? WallClock::duration{} : show_lead_;
        if (until && *due - lead > *until) return;
        if (*due - lead > now) p.pacer.clock().sleep_until(*due - lead);
        const HeldFrame frame_held = f;
        held_.pop_front();
        const ShownFrame frame(frame_held.info, *vga_, *frame_held.picture, machines_);
        if (timeline_) timeline_->show(frame.info.number);
        if (!p.presenter.prepare(frame)) continue;
        const std::uint64_t time_us = frame_held.info.time_us;
        // Under vsync a frame whose successor is due already is not presented.
        if (p.vsync && !held_.empty()) {
            const auto next = p.sound->heard_at(held_.front().info.time_us);
            if (next && *next <= p.pacer.clock().now()) continue;
        }
        const auto start = p.pacer.clock().now();
        p.presenter.show();
        const auto shown = p.pacer.clock().now();
        p.stats.presented(shown - *due, shown);
        p.sound->picture_shown(time_us, shown);
        show_lead_ = std::min<WallClock::duration>((3 * show_lead_ + (shown - start)) / 4, max_show_lead);
    }
}

void FrameSink::show_held_now() {
    if (presenting_ && !held_.empty()) show_held_until(std::nullopt);
}

void FrameSink::show_held() {
    if (!presenting_) return;
    if (presenting_->sound) presenting_->sound->ending();
    if (!held_.empty()) show_held_until(std::nullopt);
}

void FrameSink::present_now(const ShownFrame& frame) {
    Presenting& p = *presenting_;
    if (timeline_) timeline_->show(frame.info.number);
    const bool changed = p.presenter.prepare(frame);
    // Under vsync the present itself waits for the refresh: no lead.
    const auto due = p.pacer.wait_for(frame.info.time_us, changed && !p.vsync ? show_lead_ : WallClock::duration{});
    if (!changed) return;
    if (p.vsync && p.pacer.clock().now() >= due + frame_interval) return;  // its successor is due already
    const auto start = p.pacer.clock().now();
    p.presenter.show();
    const auto now = p.pacer.clock().now();
    p.stats.presented(now - due, now);
    if (p.sound) p.sound->picture_shown(frame.info.time_us, now);
    show_lead_ = std::min<WallClock::duration>((3 * show_lead_ + (now - start)) / 4, max_show_lead);
}

}  // namespace host
