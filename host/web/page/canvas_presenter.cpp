#include "host/web/page/canvas_presenter.h"

#include <emscripten.h>

namespace host::web {

namespace {

EM_JS(void, page_present, (const unsigned char* rgb, int size, int width, int height), {
    webHost.present(HEAPU8.subarray(rgb, rgb + size), width, height);
});

}  // namespace

bool CanvasPresenter::prepare(const ShownFrame& frame) {
    const pc::Picture& picture = frame.picture();
    if (picture.width == prepared_.width && picture.height == prepared_.height && picture.rgb == prepared_.rgb) return false;
    prepared_ = picture;
    shown_ = false;
    return true;
}

void CanvasPresenter::show() {
    page_present(prepared_.rgb.data(), static_cast<int>(prepared_.rgb.size()), prepared_.width, prepared_.height);
    shown_ = true;
}

void CanvasPresenter::show_skipped() {
    if (!shown_) show();
}

void CanvasPresenter::show_picture(const pc::Picture& picture) {
    prepared_ = picture;
    show();
}

}  // namespace host::web
