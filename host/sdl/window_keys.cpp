/*
 * After a frame, passes the window's new bytes to the keyboard queue and turns a close into an ESC
 * press, whose release waits in a queue of its own.
 */
#include "host/sdl/window_keys.h"

#include "pc/scan_codes.h"

namespace host {

void WindowKeys::after_frame(std::uint64_t frame, pc::KeyQueue& keys) {
    events_.poll();
    const std::vector<std::uint8_t> bytes = events_.program_bytes();
    keys.scan_codes(bytes);
    if (!bytes.empty()) gave_keys_ = true;
    if (events_.close_news()) {
        constexpr std::uint8_t esc = pc::set1("Escape").make;
        keys.scan_code(esc);
        // Pressed at frame 100, the release falls due at 100 + tap_release_frames.
        later_.emplace_back(frame + pc::tap_release_frames, pc::break_code(esc));
    }
    // ESC for a closed window is held until the program has read it.
    while (!later_.empty() && later_.front().first <= frame && keys.last_key_read()) {
        keys.scan_code(later_.front().second);
        later_.pop_front();
    }
}

bool WindowKeys::taking_keys() const {
    return (events_.presenter().console_in_window() || events_.presenter().window().shown()) && !events_.closed();
}

pc::KeyWait WindowKeys::key_wanted(pc::KeyQueue&) {
    // A close is final, so later key waits get no_more_keys.
    return taking_keys() ? pc::KeyWait::keys_later : pc::KeyWait::no_more_keys;
}

}  // namespace host
