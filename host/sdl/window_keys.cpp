#include "host/sdl/window_keys.h"

#include <chrono>
#include <thread>

#include "host/posix/signals.h"
#include "pc/scan_codes.h"

namespace host {

void WindowKeys::poll(std::uint64_t frame, pc::KeyQueue& keys) {
    WindowInput input;
    presenter_.window().poll(input);
    keys.scan_codes(input.scan_bytes);
    if (!input.scan_bytes.empty()) gave_keys_ = true;
    if (viewer_) {
        for (ViewerKey k : input.viewer_keys) viewer_->press(k, frame);
        if (input.seek_to) viewer_->go_to(*input.seek_to);
    }
    if (input.close_requested) {
        closed_ = true;
        constexpr std::uint8_t esc = pc::set1("Escape").make;
        keys.scan_code(esc);
        later_.emplace_back(frame + pc::tap_release_frames, pc::break_code(esc));
        if (viewer_) viewer_->resume();  // ESC must get through
    }
    if (input.screenshot_requested) presenter_.save_screenshot();
}

void WindowKeys::after_frame(std::uint64_t frame, pc::KeyQueue& keys) {
    poll(frame, keys);
    // Paused: the frame stays on screen until the viewer lets the run go on.
    if (viewer_ && viewer_->paused()) viewer_->settle();
    while (viewer_ && viewer_->paused() && !viewer_->seeking() && !viewer_->take_step() && caught_signal() == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(paused_poll_ms));
        poll(frame, keys);
    }
    // ESC for a closed window is held until the program has read it.
    while (!later_.empty() && later_.front().first <= frame && keys.last_key_read()) {
        keys.scan_code(later_.front().second);
        later_.pop_front();
    }
}

bool WindowKeys::taking_keys() const {
    return (presenter_.console_in_window() || presenter_.window().shown()) && !closed_;
}

pc::KeyWait WindowKeys::key_wanted(pc::KeyQueue&) {
    return taking_keys() ? pc::KeyWait::keys_later : pc::KeyWait::no_more_keys;
}

bool WindowKeys::key_or_close() {
    WindowInput input;
    presenter_.window().poll(input);
    if (input.screenshot_requested) presenter_.save_screenshot();
    if (input.close_requested) closed_ = true;
    return input.key_pressed || input.close_requested;
}

}  // namespace host
