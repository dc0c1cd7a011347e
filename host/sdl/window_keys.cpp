#include "host/sdl/window_keys.h"

#include "pc/scan_codes.h"

namespace host {

void WindowKeys::after_frame(std::uint64_t frame, pc::KeyQueue& keys) {
    WindowInput input;
    presenter_.window().poll(input);
    keys.scan_codes(input.scan_bytes);
    if (!input.scan_bytes.empty()) gave_keys_ = true;
    if (input.close_requested) {
        closed_ = true;
        constexpr std::uint8_t esc = pc::set1("Escape").make;
        keys.scan_code(esc);
        later_.emplace_back(frame + pc::tap_release_frames, pc::break_code(esc));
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
