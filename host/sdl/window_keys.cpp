#include "host/sdl/window_keys.h"

namespace host {

namespace {

constexpr std::uint64_t close_release_after_frames = 3;
constexpr std::uint8_t esc_make = 0x01;

}  // namespace

void WindowKeys::frame_shown(std::uint64_t frame, pc::KeyQueue& keys) {
    WindowInput input;
    presenter_.window().poll(input);
    keys.scan_codes(input.scan_bytes);
    if (!input.scan_bytes.empty()) gave_keys_ = true;
    if (input.close_requested) {
        closed_ = true;
        keys.scan_code(esc_make);
        later_.emplace_back(frame + close_release_after_frames, esc_make | 0x80);
    }
    if (input.screenshot_requested) presenter_.save_screenshot();
    while (!later_.empty() && later_.front().first <= frame) {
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
