#include "host/web/page_clock.h"

#include <emscripten.h>

namespace host::web {

namespace {

// Returns to the browser's event loop (the program's stack is kept by
// ASYNCIFY) and comes back at an animation frame past `due_ms`.
EM_ASYNC_JS(void, wait_for_animation_frame, (double due_ms), { await webHost.waitUntil(due_ms); });

}  // namespace

WallClock::time_point PageClock::now() const {
    const auto ns = static_cast<long long>(emscripten_get_now() * 1e6);
    return time_point(std::chrono::duration_cast<duration>(std::chrono::nanoseconds(ns)));
}

void PageClock::sleep_until(time_point t) {
    const double due_ms = std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
    wait_for_animation_frame(due_ms);
}

}  // namespace host::web
