/*
 * Keeps the page's timeline preview in step with both the pointer and the run. A position from the
 * script is stored by hover(), and update() looks up what belongs there, calling the page only
 * when the frame or the picture differs from what it was last told. The exported call reaches the
 * object through one file-wide pointer and does nothing while that is null.
 */
#include "host/web/page/page_preview.h"

#include <emscripten.h>

#include <algorithm>
#include <utility>

#include "host/web/page/page_input.h"

namespace host::web {

namespace {

// The page's preview, while there is one.
PagePreview* previewing = nullptr;

// clang-format off
// `rgb` null: no picture (past the furthest frame); `shown` 0: the preview goes.
EM_JS(void, page_show_preview, (int shown, int at, const char* time, int frame, const unsigned char* rgb, int width,
                                int height, const char* words), {
    if (!shown) return webHost.timelinePreview(null);
    webHost.timelinePreview({
        at, time: UTF8ToString(time), frame,
        picture: rgb ? { width, height, rgb: HEAPU8.slice(rgb, rgb + width * height * 3) } : null,
        words: UTF8ToString(words),
    });
});
// clang-format on

}  // namespace

PagePreview::PagePreview(const Timeline& timeline, const TimelinePreviews& previews)
    : timeline_(timeline), previews_(previews) {
    previewing = this;
}

PagePreview::~PagePreview() {
    // An older object that goes after a newer one was made must not unhook the newer one.
    if (previewing == this) previewing = nullptr;
}

void PagePreview::hover(std::optional<int> at) {
    // Positions stay below the track's length: 10000 becomes 9999.
    at_ = at ? std::optional<int>(std::clamp(*at, 0, timeline_track_units - 1)) : std::nullopt;
    update();
}

void PagePreview::update() {
    if (!at_) {
        // The page is told once that the preview goes; clearing told_ makes the next hover send
        // its picture even for the same frame.
        if (told_) page_show_preview(0, 0, "", 0, nullptr, 0, 0, "");
        told_.reset();
        return;
    }
    const PreviewShown shown = preview_at(timeline_, previews_, *at_, timeline_track_units);
    // The picture counts as well as the frame, by its address: with the pointer still, another
    // picture may become the nearest.
    const std::pair now{shown.frame, shown.picture};
    if (told_ == now) return;
    told_ = now;
    if (const TimelinePreview* p = shown.picture)
        page_show_preview(1, *at_, shown.time.c_str(), static_cast<int>(p->frame), p->picture.rgb.data(),
                          p->picture.width, p->picture.height, "");
    else
        page_show_preview(1, *at_, shown.time.c_str(), static_cast<int>(shown.frame), nullptr, 0, 0,
                          preview_not_reached);
}

}  // namespace host::web

extern "C" {

EMSCRIPTEN_KEEPALIVE void page_timeline_preview(int track_units) {
    if (host::web::previewing)
        host::web::previewing->hover(track_units < 0 ? std::nullopt : std::optional<int>(track_units));
}
}
