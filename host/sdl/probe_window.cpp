/*
 * Runs the inspector's window: where it opens, what clicks and the wheel do, and when it is drawn.
 * The inspection holds whether it is open and the latest frame. take() only changes the view,
 * scroll or chosen entry and sets redraw_; refresh() does the drawing later, taking the view's
 * picture, sizing the window to it, painting, then lighting the chosen entry's pixels in the
 * picture's window. Generation numbers tell refresh() and light() whether their last work still
 * stands.
 */
#include "host/sdl/probe_window.h"

#include "host/sdl/sdl_library.h"

#include <algorithm>
#include <string>

#include "host/core/entry_pixels.h"

namespace host {

namespace {

// While the frames run on, the panel is drawn again this often at most.
constexpr Uint64 live_redraw_ms = 50;
// Between the picture's window and the inspector's.
constexpr int gap = 8;

// Twice the font's size on a dense screen.
int scale_for_display() {
    // SDL returns 0 on success; where the density is unknown the scale stays 1.
    float dpi = 0;
    if (sdl().SDL_GetDisplayDPI(0, &dpi, nullptr, nullptr) == 0 && dpi >= 150) return 2;
    return 1;
}

}  // namespace

InspectorWindow::InspectorWindow(LiveInspection& inspection, Window& picture, std::string title)
    : inspection_(inspection), picture_(picture), title_(std::move(title)) {
    // The picture's window keeps a pointer to this object until the destructor takes it back, so
    // it must outlive the inspector.
    picture_.pass_events_to(this);
}

InspectorWindow::~InspectorWindow() {
    picture_.pass_events_to(nullptr);
    if (window_) sdl().SDL_DestroyWindow(window_);
}

void InspectorWindow::toggle() {
    if (open()) {
        close();
        return;
    }
    inspection_.open(true);
    // Set before the sizes below, which all follow from the scale.
    layout_.scale = scale_for_display();
    // Beside the picture, on its right where the screen has room, else on
    // its left; where neither side has room, the picture moves to the
    // screen's left edge to make it.
    const Rect beside = picture_.screen_place();
    // A first size, three columns wide (752 x 684 at scale 1); fit() replaces it once a frame's
    // view is known.
    const int w = layout_.column_w() * 3 + layout_.margin() * 4, h = layout_.height();
    // Stays zero if SDL cannot tell the bounds, and the tests on screen.w and screen.h then leave
    // the placement unlimited.
    SDL_Rect screen{0, 0, 0, 0};
    sdl().SDL_GetDisplayUsableBounds(0, &screen);
    int x = beside.x + beside.w + gap;
    if (screen.w > 0 && x + w > screen.x + screen.w) {
        if (beside.x - w - gap >= screen.x) {
            x = beside.x - w - gap;
        } else {
            // On a screen 1920 wide, a picture 640 wide at x = 700 leaves no room for 752 on
            // either side (1348 + 752 > 1920, 700 - 760 < 0); it moves to 0 and the inspector goes
            // to 648.
            picture_.move_to(screen.x, beside.y);
            x = std::min(screen.x + beside.w + gap, screen.x + screen.w - w);
        }
    }
    // Level with the picture, raised if the bottom would leave the screen; the outer max keeps the
    // top visible when the panel is taller than the screen.
    const int y = screen.h > 0 ? std::max(screen.y, std::min(beside.y, screen.y + screen.h - h)) : beside.y;
    if (!window_) {
        window_ = sdl().SDL_CreateWindow(title_.c_str(), x, y, w, h, SDL_WINDOW_RESIZABLE);
        if (!window_) {
            // Undoes the opening above, so that open() does not report an inspector that has no
            // window.
            inspection_.open(false);
            picture_.show_notice(std::string("no inspector: ") + sdl().SDL_GetError());
            return;
        }
        id_ = sdl().SDL_GetWindowID(window_);
    } else {
        sdl().SDL_SetWindowPosition(window_, x, y);
        sdl().SDL_ShowWindow(window_);
    }
    size_ = {w, h};
    redraw_ = true;
}

// Hides the window and keeps it, with its id, for the next toggle(). The view and scroll are kept
// as well; only the chosen entry is dropped.
void InspectorWindow::close() {
    inspection_.open(false);
    chosen_.reset();
    picture_.light_pixels({}, 0, 0);
    if (window_) sdl().SDL_HideWindow(window_);
}

// False hands the event back to the picture's window. Key events end in the default case, which is
// how keys pressed here still work there.
bool InspectorWindow::take(const SDL_Event& e) {
    if (!window_) return false;
    switch (e.type) {
    case SDL_WINDOWEVENT:
        if (e.window.windowID != id_) return false;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) close();
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) redraw_ = true;
        return true;
    case SDL_MOUSEMOTION: return e.motion.windowID == id_;
    case SDL_MOUSEBUTTONUP: return e.button.windowID == id_;
    case SDL_MOUSEBUTTONDOWN: {
        if (e.button.windowID != id_) return false;
        if (e.button.button != SDL_BUTTON_LEFT) return true;
        // Window coordinates may be fewer than the surface's pixels (a dense screen).
        int ww = 0, wh = 0;
        sdl().SDL_GetWindowSize(window_, &ww, &wh);
        SDL_Surface* surface = sdl().SDL_GetWindowSurface(window_);
        // With a window 400 wide on a surface of 800, a click at 100 becomes 200, the pixel units
        // the layout uses. A zero size skips the division.
        const int px = surface && ww > 0 ? e.button.x * surface->w / ww : e.button.x;
        const int py = surface && wh > 0 ? e.button.y * surface->h / wh : e.button.y;
        if (const auto tab = layout_.tab_at(px, py)) {
            view_ = *tab;
            scroll_ = {};
            redraw_ = true;
        } else if (const auto entry = layout_.entry_at(px, py); entry && view_ == InspectorView::palette) {
            // A click on the entry already chosen clears the choice.
            chosen_ = chosen_ == entry ? std::nullopt : entry;
            // Matches no generation reached in practice and is not 0, so light() acts on the new
            // choice even while paused, when the generation stands still.
            lit_ = ~std::uint64_t{0};
            redraw_ = true;
        }
        return true;
    }
    case SDL_MOUSEWHEEL: {
        if (e.wheel.windowID != id_) return false;
        // Three lines of text a notch; drawing clamps it to what there is.
        const int notch = 3 * layout_.line() * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1);
        scroll_.w = std::max(0, scroll_.w + e.wheel.x * notch);
        // SDL counts a turn away from the user as positive, which moves back towards the top,
        // hence the minus.
        scroll_.h = std::max(0, scroll_.h - e.wheel.y * notch);
        redraw_ = true;
        return true;
    }
    default: return false;
    }
}

void InspectorWindow::refresh() {
    if (!open() || !window_) return;
    const FrameInspection* in = inspection_.latest();
    const Uint64 now = sdl().SDL_GetTicks64();
    const bool moved = inspection_.generation() != drawn_;
    // A requested redraw skips the time limit. A frame turned away here is not lost: drawn_ stays
    // behind, so a later call draws it.
    if (!redraw_ && (!moved || now - drawn_at_ < live_redraw_ms)) return;
    if (in && in->info.number != titled_) {
        // The frame in the title too, where the window manager shows it.
        titled_ = in->info.number;
        sdl().SDL_SetWindowTitle(window_, (title_ + ": frame " + std::to_string(titled_)).c_str());
    }
    std::optional<pc::Picture> picture;
    if (in) {
        picture = view_picture(*in, view_);
        // content_ must be set before draw(), which limits the scroll by it.
        content_ =
            picture ? picture_view_size(layout_, *picture, view_) : PanelSize{layout_.width(*in), layout_.height()};
        // Before draw(), which then fetches the surface for the new size.
        fit(content_);
    }
    draw(picture ? &*picture : nullptr);
    light();
    drawn_ = inspection_.generation();
    drawn_at_ = now;
    redraw_ = false;
}

void InspectorWindow::fit(PanelSize wanted) {
    SDL_Rect screen{0, 0, 0, 0};
    sdl().SDL_GetDisplayUsableBounds(0, &screen);
    if (screen.w > 0) wanted = {std::min(wanted.w, screen.w), std::min(wanted.h, screen.h)};
    // Compares with the size last asked for, not the window's present one, so a size the user
    // dragged it to stays until the view wants another.
    if (wanted.w == size_.w && wanted.h == size_.h) return;
    sdl().SDL_SetWindowSize(window_, wanted.w, wanted.h);
    // Taller than the room under it: up as far as it needs.
    int x = 0, y = 0;
    sdl().SDL_GetWindowPosition(window_, &x, &y);
    // On a screen 1000 high, a window at y = 400 that grows to 684 would end at 1084, so it moves
    // up to 316.
    if (screen.h > 0 && y + wanted.h > screen.y + screen.h)
        sdl().SDL_SetWindowPosition(window_, x, std::max(screen.y, screen.y + screen.h - wanted.h));
    size_ = wanted;
}

void InspectorWindow::draw(const pc::Picture* picture) {
    // Fetched anew at each draw, since SDL invalidates a window's surface when the window is
    // resized.
    SDL_Surface* surface = sdl().SDL_GetWindowSurface(window_);
    // The drawing writes whole 32-bit pixels, so a surface of another depth is left alone.
    if (!surface || surface->format->BytesPerPixel != 4) return;
    if (sdl().SDL_LockSurface(surface) != 0) return;
    const SDL_PixelFormat* f = surface->format;
    // SDL's pitch is in bytes, the target's stride in pixels, hence the division by 4.
    const OverlayTarget target{PixelLayout{f->Rshift, f->Gshift, f->Bshift, f->Amask}, surface->w, surface->h,
                               static_cast<std::uint32_t*>(surface->pixels), surface->pitch / 4};
    // No further than shows the view's last pixels.
    scroll_ = {std::clamp(scroll_.w, 0, std::max(0, content_.w - target.width)),
               std::clamp(scroll_.h, 0, std::max(0, content_.h - target.height))};
    if (const FrameInspection* in = inspection_.latest(); in && picture) {
        draw_picture_view(target, layout_, *in, view_, *picture, scroll_);
    } else if (in) {
        draw_inspector(target, layout_, *in, view_, chosen_);
    } else {
        fill_box(target, 0, 0, target.width, target.height, target.colour(0x18, 0x18, 0x20));
        draw_text(target, "inspecting from the next frame shown", layout_.margin(), layout_.margin(), layout_.scale,
                  target.colour(0xA0, 0xA0, 0xA0));
    }
    sdl().SDL_UnlockSurface(surface);
    sdl().SDL_UpdateWindowSurface(window_);
}

// lit_ holds the generation whose pixels are lit, or 0 for none, so the picture is told once per
// change and not at every refresh.
void InspectorWindow::light() {
    const FrameInspection* in = inspection_.latest();
    if (!chosen_ || !in) {
        if (lit_ != 0) picture_.light_pixels({}, 0, 0);
        lit_ = 0;
        return;
    }
    if (lit_ == inspection_.generation()) return;
    picture_.light_pixels(pixels_of_entry(*in, *chosen_), in->width, in->height);
    lit_ = inspection_.generation();
}

}  // namespace host
