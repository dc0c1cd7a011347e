// The window's inspector: a second window beside the picture's, never over
// it, drawing the inspection of the frame shown (host/core/
// live_probe.h) with host/sdl/probe_panel.h, live or paused. A
// click on a palette entry lights that entry's pixels in the picture; a
// second click on it, or closing the inspector, puts them out. A click on a
// tab shows that view (a plane of video memory, the beam diagram); the
// window takes the view's size where the screen has room, and the wheel
// scrolls what does not fit. The keys pressed in it are the picture
// window's: `.` and `,` step from here too. Drawn again at most 20 times a
// second while the frames run on, at once after a step or a click.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/core/live_probe.h"
#include "host/sdl/probe_panel.h"
#include "host/sdl/probe_picture.h"
#include "host/sdl/sdl_event_taker.h"
#include "host/sdl/window.h"

struct SDL_Window;

namespace host {

class InspectorWindow final : public SdlEventTaker {
public:
    InspectorWindow(LiveInspection& inspection, Window& picture, std::string title);
    ~InspectorWindow() override;
    InspectorWindow(const InspectorWindow&) = delete;
    InspectorWindow& operator=(const InspectorWindow&) = delete;

    // Opens it, or closes it (the inspector's key).
    void toggle();
    bool open() const { return inspection_.is_open(); }
    // Draws what changed since the last look (after every poll of the window).
    void refresh();
    bool take(const SDL_Event& event) override;

private:
    void close();
    // Sizes the window for the view, within the screen.
    void fit(PanelSize wanted);
    void draw(const pc::Picture* picture);
    void light();

    LiveInspection& inspection_;
    Window& picture_;
    std::string title_;
    SDL_Window* window_ = nullptr;
    std::uint32_t id_ = 0;
    InspectorLayout layout_;
    InspectorView view_ = InspectorView::palette;
    PanelSize scroll_;
    PanelSize content_;  // the view's whole size
    std::optional<int> chosen_;
    std::uint64_t drawn_ = ~std::uint64_t{0};  // the inspection's generation drawn
    std::uint64_t lit_ = ~std::uint64_t{0};    // and lit in the picture
    std::uint64_t drawn_at_ = 0;               // SDL_GetTicks64
    bool redraw_ = false;
    PanelSize size_;                            // the window's, asked for last
    std::uint64_t titled_ = ~std::uint64_t{0};  // the frame the title names
};

}  // namespace host
