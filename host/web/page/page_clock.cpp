#include "host/web/page/page_clock.h"

#include <emscripten.h>

namespace host::web {

namespace {

// Returns to the browser's event loop (the program's stack is kept by
// ASYNCIFY) and comes back at an animation frame past `due_ms`.
EM_ASYNC_JS(void, wait_for_animation_frame, (double due_ms), { await webHost.waitUntil(due_ms); });

}  // namespace

PageClock::PageClock() : started_(now()) {}

WallClock::time_point PageClock::now() const {
    const auto ns = static_cast<long long>(emscripten_get_now() * 1e6);
    return time_point(std::chrono::duration_cast<duration>(std::chrono::nanoseconds(ns)));
}

void PageClock::sleep_until(time_point t) {
    const auto before = now();
    wait_for_animation_frame(std::chrono::duration<double, std::milli>(t.time_since_epoch()).count());
    waited_ += now() - before;
}

double PageClock::busy_share() const {
    const auto total = now() - started_;
    if (total <= duration::zero()) return 0;
    return std::chrono::duration<double>(total - waited_).count() / std::chrono::duration<double>(total).count();
}

}  // namespace host::web
