#include "host/web/page/page_run_ahead.h"

#include <emscripten.h>

#include <string>

#include "host/core/timeline.h"

namespace host::web {

namespace {

// clang-format off
// Returns to the browser's event loop until its next task (the program's
// stack is kept by ASYNCIFY): paints and events go first.
EM_ASYNC_JS(void, page_give_turn, (), { await webHost.turn(); });
// How far the run has come: the frames made and the target, and both as times.
EM_JS(void, page_run_ahead, (double frame, double target, const char* at, const char* to), {
    webHost.runAhead(frame, target, UTF8ToString(at), UTF8ToString(to));
});
EM_JS(void, page_run_ahead_over, (), { webHost.runAheadOver(); });
// clang-format on

}  // namespace

RunAheadAsks PageRunAhead::made(const RunAheadPlace& place) {
    // The work before the first frame ahead (the page's start, a new machine
    // and the program's) had a task of its own: the browser's turn comes
    // at once, and the run ahead's slices start after it.
    if (turn_due_ms_ >= 0 && emscripten_get_now() < turn_due_ms_) return {};
    page_run_ahead(static_cast<double>(place.frame), static_cast<double>(place.target),
                   Timeline::time_text(place.frame).c_str(), Timeline::time_text(place.target).c_str());
    shown_ = true;
    page_give_turn();
    turn_due_ms_ = emscripten_get_now() + slice_ms;
    return input_.take_run_ahead_asks();
}

void PageRunAhead::over() {
    turn_due_ms_ = -1;
    if (shown_) page_run_ahead_over();
    shown_ = false;
}

}  // namespace host::web
