/*
 * Sends the page's panel the inspection as JSON, the chosen view's picture with its caption, and
 * the pixels of a chosen palette entry. The script's exported calls reach the object through a
 * file-wide pointer and are dropped while it is null. Opening the panel or changing the view goes
 * through update(), which then calls light(); choosing an entry calls light() directly. told_ and
 * lit_ hold the generation last sent, so an unchanged one is not sent again; all bits set in them
 * forces a new sending.
 */
#include "host/web/page/page_probe.h"

#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/core/entry_pixels.h"
#include "host/core/probe_json.h"

namespace host::web {

namespace {

PageInspector* listening = nullptr;

// While the frames run on, the panel is told at most this often.
constexpr double live_tell_ms = 100;

// clang-format off
EM_JS(void, page_inspection, (int open, const char* json), {
    webHost.inspection(open !== 0, open !== 0 ? UTF8ToString(json) : '');
});
// One byte a pixel, width x height; none lit when `width` is 0.
EM_JS(void, page_inspector_lit, (const std::uint8_t* pixels, int width, int height), {
    webHost.inspectorLit(width > 0 ? HEAPU8.slice(pixels, pixels + width * height) : null, width, height);
});
// The view's picture, RGB bytes width x height, and its caption; none when `width` is 0.
EM_JS(void, page_inspector_picture, (const std::uint8_t* rgb, int width, int height, const char* caption), {
    webHost.inspectorPicture(width > 0 ? HEAPU8.slice(rgb, rgb + width * height * 3) : null, width, height,
                             UTF8ToString(caption));
});
// clang-format on

}  // namespace

PageInspector::PageInspector(LiveInspection& inspection) : inspection_(inspection) { listening = this; }

PageInspector::~PageInspector() {
    if (listening == this) listening = nullptr;
}

void PageInspector::set_open(bool open) {
    if (open == inspection_.is_open()) return;
    inspection_.open(open);
    if (!open) {
        chosen_.reset();
        page_inspection(0, "");
        page_inspector_lit(nullptr, 0, 0);
        lit_ = ~std::uint64_t{0};
    }
    // Forgetting the generation and the time told lets update() send the inspection without
    // waiting for a new frame.
    told_ = ~std::uint64_t{0};
    told_at_ = 0;
    update();
}

void PageInspector::choose(int entry) {
    // Anything outside 0 to 255, such as -1 or 256, clears the choice.
    chosen_ = entry >= 0 && entry < 256 ? std::optional<int>(entry) : std::nullopt;
    lit_ = ~std::uint64_t{0};
    light();
}

void PageInspector::show_view(int view) {
    if (view < 0 || view >= static_cast<int>(inspector_views.size())) return;
    view_ = inspector_views[static_cast<std::size_t>(view)];
    told_ = ~std::uint64_t{0};
    told_at_ = 0;
    update();
}

void PageInspector::update() {
    const FrameInspection* in = inspection_.latest();
    if (!inspection_.is_open() || !in || inspection_.generation() == told_) return;
    const double now = emscripten_get_now();
    // told_ is left as it was, so a generation held back here goes out with a later call: after a
    // telling at 1000 ms, a call at 1060 returns and one at 1100 sends.
    if (now - told_at_ < live_tell_ms) return;
    page_inspection(1, inspection_json(*in).c_str());
    if (const auto picture = view_picture(*in, view_)) {
        std::string caption = view_caption(*in, view_);
        if (view_ == InspectorView::beam)
            for (const LegendEntry& e : beam_legend()) {
                char colour[8];
                // Seven characters and the closing null fill the 8 bytes: 0x00FF80 gives
                // "#00FF80". Each legend entry becomes a caption line of its own, the unit and the
                // colour parted by a tab.
                std::snprintf(colour, sizeof colour, "#%06X", e.colour);
                caption += "\n" + std::string(e.unit) + '\t' + colour;
            }
        page_inspector_picture(picture->rgb.data(), picture->width, picture->height, caption.c_str());
    } else page_inspector_picture(nullptr, 0, 0, "");
    told_ = inspection_.generation();
    told_at_ = now;
    light();
}

void PageInspector::light() {
    const FrameInspection* in = inspection_.latest();
    if (!chosen_ || !in) {
        // Here 0 means the page already knows that nothing is lit, so repeated calls without a
        // choice stay silent.
        if (lit_ != 0) page_inspector_lit(nullptr, 0, 0);
        lit_ = 0;
        return;
    }
    // The pixels are worked out once for each generation; choose() resets lit_, so a new entry
    // gets past this check on the same frame.
    if (lit_ == inspection_.generation()) return;
    const std::vector<std::uint8_t> lit = pixels_of_entry(*in, *chosen_);
    page_inspector_lit(lit.data(), in->width, in->height);
    lit_ = inspection_.generation();
}

}  // namespace host::web

extern "C" {

EMSCRIPTEN_KEEPALIVE void page_inspector_open(int open) {
    if (host::web::listening) host::web::listening->set_open(open != 0);
}

EMSCRIPTEN_KEEPALIVE void page_inspector_choose(int entry) {
    if (host::web::listening) host::web::listening->choose(entry);
}

EMSCRIPTEN_KEEPALIVE void page_inspector_view(int view) {
    if (host::web::listening) host::web::listening->show_view(view);
}
}
