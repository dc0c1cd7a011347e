// The page's inspector: the inspection of the frame shown (host/core/
// live_probe.h) handed to the page's panel (page_probe.js) as the
// JSON --inspect writes, when it moved on, at most 10 times a second while
// the frames run on and at once after a step or a pause. The panel's button
// and the inspector's key (F2) open and close it; a palette entry chosen on
// the panel has its pixels handed back to be lit over the picture. A view
// chosen on the panel's tabs that is a picture (a plane of video memory,
// the beam diagram: host/core/probe_views.h) has it handed over too.
#pragma once

#include <cstdint>
#include <optional>

#include "host/core/probe_views.h"
#include "host/core/live_probe.h"

namespace host::web {

class PageInspector {
public:
    // The one the script's calls go to, while it lives.
    explicit PageInspector(LiveInspection& inspection);
    ~PageInspector();
    PageInspector(const PageInspector&) = delete;
    PageInspector& operator=(const PageInspector&) = delete;

    void set_open(bool open);
    void toggle() { set_open(!inspection_.is_open()); }
    // The entry whose pixels are lit; -1 for none.
    void choose(int entry);
    // The view shown, by its place in inspector_views; another is ignored.
    void show_view(int view);
    // After every viewer step and at every wait of a pause.
    void update();

private:
    void light();

    LiveInspection& inspection_;
    std::optional<int> chosen_;
    InspectorView view_ = InspectorView::palette;
    std::uint64_t told_ = ~std::uint64_t{0};  // the inspection's generation told
    std::uint64_t lit_ = ~std::uint64_t{0};
    double told_at_ = 0;  // ms, emscripten_get_now
};

}  // namespace host::web

// The script's calls, exported from the program; neither waits.
extern "C" {
// The panel's button: 1 opens the inspector, 0 closes it.
void page_inspector_open(int open);
// A palette entry chosen on the panel, or -1.
void page_inspector_choose(int entry);
// A tab chosen on the panel: its view's place in inspector_views.
void page_inspector_view(int view);
}
