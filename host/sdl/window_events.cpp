/*
 * Drains the window into separate stores for the program's bytes, the viewer's asks and the close,
 * so a poll made for one reader loses nothing meant for another.
 */
#include "host/sdl/window_events.h"

namespace host {

bool WindowEvents::poll_once() {
    WindowInput input;
    presenter_.window().poll(input);
    program_bytes_.insert(program_bytes_.end(), input.scan_bytes.begin(), input.scan_bytes.end());
    asks_.keys.insert(asks_.keys.end(), input.viewer.keys.begin(), input.viewer.keys.end());
    if (input.viewer.let_run) asks_.let_run = true;  // ESC
    if (input.seek_to) asks_.seek_to = input.seek_to;
    // Set after the bar's seek, so a go-to in the same poll wins.
    if (input.viewer.seek_to) asks_.seek_to = input.viewer.seek_to;  // go to
    if (input.focus && pause_on_blur_) asks_.focus = input.focus;
    if (input.close_requested) {
        closed_ = true;
        close_news_ = true;
        asks_.let_run = true;  // the program's ESC must get through a pause
    }
    if (input.screenshot_requested) presenter_.save_screenshot();
    return input.key_pressed || input.close_requested;
}

void WindowEvents::poll() { poll_once(); }

void WindowEvents::read(ViewerAsks& asks) {
    poll_once();
    asks.keys.insert(asks.keys.end(), asks_.keys.begin(), asks_.keys.end());
    // Copied only when set, so an empty ask leaves the caller's earlier seek alone.
    if (asks_.seek_to) asks.seek_to = asks_.seek_to;
    asks.link_wanted = asks.link_wanted || asks_.link_wanted;
    asks.let_run = asks.let_run || asks_.let_run;
    if (asks_.focus) asks.focus = asks_.focus;
    // Cleared so that no ask is delivered twice.
    asks_ = {};
}

bool WindowEvents::key_or_close() { return poll_once(); }

}  // namespace host
