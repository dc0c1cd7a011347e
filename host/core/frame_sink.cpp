#include "host/core/frame_sink.h"

#include <algorithm>
#include <stdexcept>

#include "pc/exit.h"
#include "pc/vga_crtc.h"

namespace host {

namespace {

constexpr auto frame_interval = std::chrono::nanoseconds(
    1'000'000'000LL * pc::VgaCrtc::frame_rate_denominator / pc::VgaCrtc::frame_rate_numerator);

}  // namespace

void FrameSink::frame_shown(const pc::FrameInfo& info, const pc::Vga& vga) {
    if (stop_check_) stop_check_();
    const ShownFrame frame(info, vga, picture_);
    try {
        outputs_.frame(frame);
        if (presenting_) present(frame);
    } catch (const std::runtime_error& e) {  // an OutputError, or the window could not be made
        failure_ = e.what();
        throw pc::HostStop{1};
    }
    if (limit_.reached(info.number)) throw pc::HostStop{0};
}

void FrameSink::present(const ShownFrame& frame) {
    Presenting& p = *presenting_;
    const bool changed = p.presenter.prepare(frame);
    // Under vsync the present itself waits for the refresh: no lead.
    const auto due = p.pacer.wait_for(frame.info.time_us, changed && !p.vsync ? show_lead_ : WallClock::duration{});
    if (!changed) return;
    if (p.vsync && p.pacer.clock().now() >= due + frame_interval) return;  // its successor is due already
    const auto start = p.pacer.clock().now();
    p.presenter.show();
    const auto now = p.pacer.clock().now();
    p.stats.presented(now - due, now);
    show_lead_ = std::min<WallClock::duration>((3 * show_lead_ + (now - start)) / 4, max_show_lead);
}

}  // namespace host
