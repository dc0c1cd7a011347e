/*
 * Keeps the latest changed picture between prepare(), which tells whether there is anything new to
 * draw, and show(), which hands it to the page with its menu choices.
 */
#include "host/web/page/canvas_presenter.h"

#include <emscripten.h>

namespace host::web {

namespace {

// clang-format off
EM_JS(void, page_present, (const unsigned char* rgb, int size, int width, int height), {
    webHost.present(HEAPU8.subarray(rgb, rgb + size), width, height);
});
// clang-format on

}  // namespace

bool CanvasPresenter::prepare(const ShownFrame& frame) {
    // Taken even when the picture is unchanged, so that time_of() knows the newest frame.
    last_ = frame.info;
    const pc::Picture& picture = frame.picture();
    // An unchanged picture leaves shown_ alone: one prepared but skipped can still be shown by
    // show_skipped().
    if (picture.width == prepared_.width && picture.height == prepared_.height && picture.rgb == prepared_.rgb)
        return false;
    prepared_ = picture;
    prepared_choices_ = waiting_menu_choices(frame.vga);
    shown_ = false;
    return true;
}

void CanvasPresenter::show() {
    page_present(prepared_.rgb.data(), static_cast<int>(prepared_.rgb.size()), prepared_.width, prepared_.height);
    shown_ = true;
    menu_choices_.show(prepared_choices_);
}

void CanvasPresenter::show_skipped() {
    if (!shown_) show();
}

void CanvasPresenter::show_picture(const pc::Picture& picture) {
    prepared_ = picture;
    prepared_choices_.clear();  // the program has left; no menu waits
    show();
}

}  // namespace host::web
