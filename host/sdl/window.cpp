#include "host/sdl/window.h"

#include "host/sdl/sdl_library.h"

#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

#include <algorithm>
#include <optional>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "host/core/viewer_keys.h"
#include "host/sdl/notice_overlay.h"
#include "host/outputs/overlay_drawing.h"
#include "host/sdl/scancodes.h"
#include "host/outputs/sharp_scale.h"
#include "host/sdl/look.h"
#include "host/outputs/overlay_drawing.h"
#include "host/sdl/panel_overlay.h"
#include "host/sdl/timeline_bar.h"
#include "host/sdl/timeline_preview_box.h"

namespace host {

namespace {

// Shown at 4:3, a pixel of 320x200 (and of 640x400) is 1.2 times taller than wide.
constexpr double tall_pixel = 1.2;

// The pointer hides after this long without a move.
constexpr Uint64 pointer_idle_ms = 2000;
// A notice stays this long.
constexpr Uint64 notice_ms = 2000;
// The timeline's bar stays this long after a viewer's key or a move of the mouse.
constexpr Uint64 bar_ms = 2000;

std::runtime_error sdl_failure(const char* what) {
    return std::runtime_error(std::string(what) + " (" + sdl().SDL_GetError() + ")");
}

// The part of a window's surface of sw x sh that the display shows. SDL's
// idea of the size can run ahead of the window's: asked for fullscreen with
// no window manager to grant it, SDL takes the screen's size while the X
// window keeps its own.
std::pair<int, int> shown_size(SDL_Window* window, int sw, int sh) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    const auto wm_info = reinterpret_cast<decltype(&::SDL_GetWindowWMInfo)>(sdl().SDL_GetWindowWMInfo);
    const auto geometry = reinterpret_cast<decltype(&::XGetGeometry)>(sdl().XGetGeometry);
    if (wm_info && geometry && wm_info(window, &wm) && wm.subsystem == SDL_SYSWM_X11) {
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        if (geometry(wm.info.x11.display, wm.info.x11.window, &root, &x, &y, &w, &h, &border, &depth))
            return {std::min(sw, static_cast<int>(w)), std::min(sh, static_cast<int>(h))};
    }
#else
    (void)window;
#endif
    return {sw, sh};
}

}  // namespace

Rect window_size(int scale, bool square_pixels, int usable_w, int usable_h) {
    const double pixel_h = square_pixels ? 1.0 : tall_pixel;
    if (scale <= 0)
        scale = std::max(1, std::min(usable_w * 3 / 4 / 320, static_cast<int>(usable_h * 3 / 4 / (200 * pixel_h))));
    Rect r{0, 0, 320 * scale, static_cast<int>(std::lround(200 * pixel_h * scale))};
    if (usable_w <= 0 || usable_h <= 0 || (r.w <= usable_w && r.h <= usable_h)) return r;
    const double shrink = std::min(static_cast<double>(usable_w) / r.w, static_cast<double>(usable_h) / r.h);
    r.w = std::max(320, static_cast<int>(r.w * shrink));
    r.h = std::max(200, static_cast<int>(std::lround(r.w / 320.0 * 200 * pixel_h)));
    return r;
}

Rect picture_rect(int ww, int wh, int pw, int ph, bool square_pixels, bool integer_scaling) {
    if (ww <= 0 || wh <= 0 || pw <= 0 || ph <= 0) return {};
    const double pixel_h = square_pixels ? 1.0 : tall_pixel;
    if (integer_scaling) {
        for (int a = std::max(1, ww / pw); a >= 1; --a) {
            const int b = std::max(1, static_cast<int>(std::lround(a * pixel_h)));
            if (pw * a <= ww && ph * b <= wh) return {(ww - pw * a) / 2, (wh - ph * b) / 2, pw * a, ph * b};
        }
    }
    const double aspect = pw / (ph * pixel_h);
    int w = ww, h = static_cast<int>(std::lround(ww / aspect));
    if (h > wh) {
        h = wh;
        w = static_cast<int>(std::lround(wh * aspect));
    }
    return {(ww - w) / 2, (wh - h) / 2, w, h};
}

// The window and the size its surface had when last drawn. The picture is
// scaled on the CPU straight into the window's own surface (no OpenGL): at
// 70 frames a second that costs far less than a renderer's passes on a
// software OpenGL.
struct Window::Sdl {
    SDL_Window* window = nullptr;
    int drawn_w = 0, drawn_h = 0;  // 0: the whole surface needs drawing
    int shown_w = 0, shown_h = 0;  // the part of it the display shows
    bool shown = false;
    // Drawn into the surface and not yet on screen: the picture's place, or all of it.
    bool pending = false, pending_whole = false;
    Rect pending_rect;
    LookScaler scaler;
    std::vector<std::uint32_t> converted;  // for surfaces that are not 32-bit
    // With vsync: a renderer and a streaming texture the size of the window,
    // which the picture is scaled into on the CPU, drawn 1:1 at each present.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    Uint64 last_pointer_move = 0;  // SDL_GetTicks64
    bool pointer_shown = true;
    // Full screen as asked for: without a window manager SDL's own flag may
    // not follow.
    bool fullscreen = false;
    std::string notice;              // drawn over the picture while not empty
    std::vector<std::string> panel;  // the viewer's help and figures, at the top left
    Uint64 notice_until = 0;         // SDL_GetTicks64
    Rect picture;                    // where the picture was last drawn
    const Timeline* timeline = nullptr;
    bool bar = false;       // drawn over the picture
    Uint64 bar_until = 0;   // SDL_GetTicks64
    bool dragging = false;  // the first button went down on the bar and is held
    std::optional<std::uint64_t> dragged_to;
    // What the bar showed when last drawn: it is drawn again when that changes.
    std::string bar_label;
    int bar_shown_x = -1, bar_reached_x = -1;
    std::size_t bar_ticks = 0;
    // The preview: its pictures, the pointer's x over the picture while on
    // the band (or dragging), what it showed when last drawn, its scaler.
    const TimelinePreviews* previews = nullptr;
    std::optional<int> hover_x;
    std::optional<std::pair<std::uint64_t, const TimelinePreview*>> preview_drawn;
    SharpScaler preview_scaler;
    SdlEventTaker* taker = nullptr;
    // The pixels lit (Window::light_pixels): one byte a pixel of lit_w x lit_h.
    std::vector<std::uint8_t> lit;
    int lit_w = 0, lit_h = 0;
};

Window::Window(const WindowOptions& options) : options_(options), sdl_(std::make_unique<Sdl>()), look_(options.look) {
    SDL_Rect usable{0, 0, 1280, 960};
    sdl().SDL_GetDisplayUsableBounds(0, &usable);
    const Rect size = window_size(options.scale, options.square_pixels, usable.w, usable.h);
    const int w = size.w, h = size.h;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    sdl_->window =
        sdl().SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!sdl_->window) throw sdl_failure("cannot open a window");
    sdl().SDL_SetWindowMinimumSize(sdl_->window, 320, 200);
    // In full screen the pointer is gone from the start (SDL's pointer state
    // outlives a window: it starts from shown).
    sdl().SDL_ShowCursor(SDL_ENABLE);
    sdl_->fullscreen = options.fullscreen;
    sdl_->last_pointer_move = sdl().SDL_GetTicks64() - (options.fullscreen ? pointer_idle_ms : 0);
    update_pointer(false);
    if (options.vsync) {
        sdl_->renderer =
            sdl().SDL_CreateRenderer(sdl_->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (sdl_->renderer) return;
        std::fprintf(stderr, "%s: no renderer that waits for the display's refresh (%s); presenting without --vsync\n",
                     options.title.c_str(), sdl().SDL_GetError());
    }
    // The window's own surface, not one drawn through OpenGL: on a software
    // OpenGL that costs a core. It is made now, so that the first frame does
    // not wait for it.
    sdl().SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!sdl().SDL_GetWindowSurface(sdl_->window)) {
        sdl().SDL_DestroyWindow(sdl_->window);
        throw sdl_failure("cannot draw in the window");
    }
}

Window::~Window() {
    if (sdl_->texture) sdl().SDL_DestroyTexture(sdl_->texture);
    if (sdl_->renderer) sdl().SDL_DestroyRenderer(sdl_->renderer);
    if (sdl_->window) sdl().SDL_DestroyWindow(sdl_->window);
}

bool Window::shown() const { return sdl_->shown; }

bool Window::pointer_shown() const { return sdl_->pointer_shown; }

// Full screen hides the pointer at once; a move shows it again for a while.
void Window::update_pointer(bool moved) {
    const Uint64 now = sdl().SDL_GetTicks64();
    if (moved) sdl_->last_pointer_move = now;
    const bool full = sdl_->fullscreen;
    const bool idle = now - sdl_->last_pointer_move >= pointer_idle_ms;
    const bool show = !idle && (moved || !full || sdl_->pointer_shown);
    if (show == sdl_->pointer_shown) return;
    sdl().SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    sdl_->pointer_shown = show;
}

void Window::draw(const pc::Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0) return;
    last_ = picture;
    if (!sdl_->shown) {
        sdl().SDL_ShowWindow(sdl_->window);
        sdl_->shown = true;
        sdl_->drawn_w = 0;
    }
    draw_surface();
}

void Window::show() {
    if (!sdl_->shown || !sdl_->pending) return;
    if (sdl_->renderer) {
        sdl().SDL_RenderCopy(sdl_->renderer, sdl_->texture, nullptr, nullptr);
        sdl().SDL_RenderPresent(sdl_->renderer);  // waits for the refresh
    } else if (sdl_->pending_whole) {
        sdl().SDL_UpdateWindowSurface(sdl_->window);
    } else {
        const SDL_Rect dst{sdl_->pending_rect.x, sdl_->pending_rect.y, sdl_->pending_rect.w, sdl_->pending_rect.h};
        sdl().SDL_UpdateWindowSurfaceRects(sdl_->window, &dst, 1);
    }
    sdl_->pending = false;
    sdl_->pending_whole = false;
}

void Window::redraw() {
    draw_surface();
    show();
}

void Window::draw_texture() {
    int w = 0, h = 0;
    if (sdl().SDL_GetRendererOutputSize(sdl_->renderer, &w, &h) != 0 || w <= 0 || h <= 0) return;
    const bool whole = w != sdl_->drawn_w || h != sdl_->drawn_h || !sdl_->texture;
    if (whole) {
        if (sdl_->texture) sdl().SDL_DestroyTexture(sdl_->texture);
        sdl_->texture =
            sdl().SDL_CreateTexture(sdl_->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!sdl_->texture) return;
        std::tie(sdl_->shown_w, sdl_->shown_h) = shown_size(sdl_->window, w, h);
    }
    const Rect r = picture_rect(sdl_->shown_w, sdl_->shown_h, last_.width, last_.height, options_.square_pixels,
                                options_.integer_scaling);
    if (r.w <= 0 || r.h <= 0) return;
    sdl_->picture = r;
    // A lock's pixels start undefined: a new texture is cleared whole, after
    // that only the picture's place is written.
    const SDL_Rect whole_rect{0, 0, w, h}, place{r.x, r.y, r.w, r.h};
    void* pixels = nullptr;
    int pitch = 0;
    if (sdl().SDL_LockTexture(sdl_->texture, whole ? &whole_rect : &place, &pixels, &pitch) != 0) return;
    auto* rows = static_cast<std::uint8_t*>(pixels);
    if (whole) {
        for (int y = 0; y < h; ++y)
            std::memset(rows + static_cast<std::ptrdiff_t>(y) * pitch, 0, static_cast<std::size_t>(w) * 4);
        rows += static_cast<std::ptrdiff_t>(r.y) * pitch + static_cast<std::ptrdiff_t>(r.x) * 4;
    }
    sdl_->scaler.scale(look_, last_, PixelLayout{16, 8, 0, 0xFF000000u}, r.w, r.h,
                       reinterpret_cast<std::uint32_t*>(rows), pitch / 4);
    draw_overlays(PixelLayout{16, 8, 0, 0xFF000000u}, r.w, r.h, reinterpret_cast<std::uint32_t*>(rows), pitch / 4);
    sdl().SDL_UnlockTexture(sdl_->texture);
    sdl_->pending = true;
    if (whole) {
        sdl_->drawn_w = w;
        sdl_->drawn_h = h;
    }
}

void Window::draw_surface() {
    if (!sdl_->shown || last_.width <= 0) return;
    if (sdl_->renderer) {
        draw_texture();
        return;
    }
    // The surface follows the window's real size; after a resize it is made anew.
    SDL_Surface* surface = sdl().SDL_GetWindowSurface(sdl_->window);
    if (!surface) return;
    const bool whole = surface->w != sdl_->drawn_w || surface->h != sdl_->drawn_h;
    if (whole) std::tie(sdl_->shown_w, sdl_->shown_h) = shown_size(sdl_->window, surface->w, surface->h);
    const Rect r = picture_rect(sdl_->shown_w, sdl_->shown_h, last_.width, last_.height, options_.square_pixels,
                                options_.integer_scaling);
    if (r.w <= 0 || r.h <= 0) return;
    sdl_->picture = r;
    if (whole) sdl().SDL_FillRect(surface, nullptr, sdl().SDL_MapRGB(surface->format, 0, 0, 0));
    const SDL_PixelFormat* f = surface->format;
    if (f->BytesPerPixel == 4) {
        if (SDL_MUSTLOCK(surface)) sdl().SDL_LockSurface(surface);
        auto* pixels = static_cast<std::uint8_t*>(surface->pixels) + r.y * surface->pitch + r.x * 4;
        sdl_->scaler.scale(look_, last_, PixelLayout{f->Rshift, f->Gshift, f->Bshift, f->Amask}, r.w, r.h,
                           reinterpret_cast<std::uint32_t*>(pixels), surface->pitch / 4);
        draw_overlays(PixelLayout{f->Rshift, f->Gshift, f->Bshift, f->Amask}, r.w, r.h,
                      reinterpret_cast<std::uint32_t*>(pixels), surface->pitch / 4);
        if (SDL_MUSTLOCK(surface)) sdl().SDL_UnlockSurface(surface);
    } else {
        // A surface of another depth: scaled as 32-bit, then converted by SDL.
        sdl_->converted.resize(static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h));
        sdl_->scaler.scale(look_, last_, PixelLayout{16, 8, 0, 0}, r.w, r.h, sdl_->converted.data(), r.w);
        draw_overlays(PixelLayout{16, 8, 0, 0}, r.w, r.h, sdl_->converted.data(), r.w);
        if (SDL_Surface* tmp = sdl().SDL_CreateRGBSurfaceWithFormatFrom(sdl_->converted.data(), r.w, r.h, 32, r.w * 4,
                                                                        SDL_PIXELFORMAT_RGB888)) {
            SDL_Rect dst{r.x, r.y, r.w, r.h};
            sdl().SDL_UpperBlit(tmp, nullptr, surface, &dst);
            sdl().SDL_FreeSurface(tmp);
        }
    }
    sdl_->pending = true;
    sdl_->pending_whole = sdl_->pending_whole || whole;
    if (!sdl_->pending_whole) sdl_->pending_rect = r;
    if (whole) {
        sdl_->drawn_w = surface->w;
        sdl_->drawn_h = surface->h;
    }
}

void Window::draw_overlays(PixelLayout layout, int width, int height, std::uint32_t* pixels, int stride) {
    if (!sdl_->lit.empty()) {
        const OverlayTarget target{layout, width, height, pixels, stride};
        darken_rows(target, 0, height);
        const std::uint32_t light = target.colour(0xFF, 0x00, 0xFF);
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* row =
                sdl_->lit.data() + static_cast<std::ptrdiff_t>(y * sdl_->lit_h / height) * sdl_->lit_w;
            std::uint32_t* out = pixels + static_cast<std::ptrdiff_t>(y) * stride;
            for (int x = 0; x < width; ++x)
                if (row[x * sdl_->lit_w / width]) out[x] = light;
        }
    }
    int notice_h = height;
    if (sdl_->bar && sdl_->timeline) {
        const Timeline& t = *sdl_->timeline;
        draw_timeline_bar(t, layout, width, height, pixels, stride, over_text_screen());
        const TimelineBarPlace place = timeline_bar_place(t, width, height, over_text_screen());
        if (place.band.h > 0 && place.band.y > 0) notice_h = place.band.y;  // the notice goes above the bar
        sdl_->bar_label = t.label();
        sdl_->bar_shown_x = t.shown_x(place.track.w);
        sdl_->bar_reached_x = t.x_of(t.furthest(), place.track.w);
        sdl_->bar_ticks = t.chapter_xs(place.track.w).size();
        sdl_->preview_drawn.reset();
        if (const auto preview = preview_now()) {
            draw_timeline_preview(*preview, layout, width, height, pixels, stride, place.band, *sdl_->hover_x,
                                  options_.square_pixels, sdl_->preview_scaler);
            sdl_->preview_drawn.emplace(preview->frame, preview->picture);
        }
    }
    if (!sdl_->panel.empty()) draw_panel(sdl_->panel, layout, width, height, pixels, stride);
    if (!sdl_->notice.empty()) draw_notice(sdl_->notice, layout, width, notice_h, pixels, stride);
}

void Window::draw_timeline(const Timeline& timeline) { sdl_->timeline = &timeline; }

void Window::draw_previews(const TimelinePreviews& previews) { sdl_->previews = &previews; }

std::optional<PreviewShown> Window::preview_now() const {
    if (!sdl_->bar || !sdl_->timeline || !sdl_->previews || !sdl_->hover_x) return std::nullopt;
    const Rect track = timeline_bar_place(*sdl_->timeline, sdl_->picture.w, sdl_->picture.h, over_text_screen()).track;
    if (track.w == 0) return std::nullopt;
    return preview_at(*sdl_->timeline, *sdl_->previews, *sdl_->hover_x - track.x, track.w);
}

bool Window::preview_moved() const {
    const auto now = preview_now();
    if (!now) return sdl_->preview_drawn.has_value();
    return !sdl_->preview_drawn || sdl_->preview_drawn->first != now->frame ||
           sdl_->preview_drawn->second != now->picture;
}

void Window::hover(std::optional<std::pair<int, int>> at) {
    if (!sdl_->timeline || !sdl_->previews) return;
    const Rect& r = sdl_->picture;
    const bool on_bar = at && (sdl_->dragging || timeline_bar_frame(*sdl_->timeline, r.w, r.h, at->first - r.x,
                                                                    at->second - r.y, over_text_screen()));
    sdl_->hover_x = on_bar ? std::optional<int>(at->first - r.x) : std::nullopt;
}

void Window::pass_events_to(SdlEventTaker* taker) { sdl_->taker = taker; }

void Window::light_pixels(std::vector<std::uint8_t> lit, int width, int height) {
    if (lit.empty() && sdl_->lit.empty()) return;
    sdl_->lit = lit.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) && width > 0
                    ? std::move(lit)
                    : std::vector<std::uint8_t>{};
    sdl_->lit_w = width;
    sdl_->lit_h = height;
    redraw();
}

void Window::move_to(int x, int y) { sdl().SDL_SetWindowPosition(sdl_->window, x, y); }

Rect Window::screen_place() const {
    Rect r;
    sdl().SDL_GetWindowPosition(sdl_->window, &r.x, &r.y);
    sdl().SDL_GetWindowSize(sdl_->window, &r.w, &r.h);
    return r;
}

bool Window::bar_shown() const { return sdl_->bar; }

bool Window::over_text_screen() const { return last_.width == 640 && last_.height == 400; }

void Window::wake_bar() {
    if (sdl_->timeline) sdl_->bar_until = sdl().SDL_GetTicks64() + bar_ms;
}

void Window::update_bar() {
    if (!sdl_->timeline) return;
    // A pointer resting on the bar keeps it, as a drag does.
    const bool show = sdl_->dragging || sdl().SDL_GetTicks64() < sdl_->bar_until || (sdl_->bar && sdl_->hover_x);
    if (show == sdl_->bar) {
        if (!show) return;
        // Drawn again only when what it says has moved on (a paused run, a still picture).
        const Timeline& t = *sdl_->timeline;
        const int track_w = timeline_bar_place(t, sdl_->picture.w, sdl_->picture.h, over_text_screen()).track.w;
        if (t.label() == sdl_->bar_label && t.shown_x(track_w) == sdl_->bar_shown_x &&
            t.x_of(t.furthest(), track_w) == sdl_->bar_reached_x && t.chapter_xs(track_w).size() == sdl_->bar_ticks &&
            !preview_moved())
            return;
    }
    sdl_->bar = show;
    redraw();
}

void Window::on_pointer(int x, int y, bool pressed, bool released, WindowInput& input) {
    if (!sdl_->timeline) return;
    const Rect& r = sdl_->picture;
    const auto frame = timeline_bar_frame(*sdl_->timeline, r.w, r.h, x - r.x, y - r.y, over_text_screen());
    if (pressed) {
        // A click where the bar is not shown (nor due, after a move) only brings it.
        if (sdl().SDL_GetTicks64() >= sdl_->bar_until || !frame) return;
        sdl_->dragging = true;
    } else if (!sdl_->dragging) {
        return;
    }
    if (released) sdl_->dragging = false;
    // Dragged off the band the pointer still drags along the track.
    const Rect track = timeline_bar_place(*sdl_->timeline, r.w, r.h, over_text_screen()).track;
    const std::uint64_t to = frame.value_or(sdl_->timeline->frame_at(x - r.x - track.x, track.w));
    if (pressed || to != sdl_->dragged_to) input.seek_to = to;
    sdl_->dragged_to = to;
}

void Window::show_panel(std::vector<std::string> lines) {
    if (lines == sdl_->panel) return;
    sdl_->panel = std::move(lines);
    redraw();
}

std::size_t Window::panel_columns() const {
    const int w = sdl_->picture.w > 0 ? sdl_->picture.w : 640;
    return static_cast<std::size_t>(std::max(20, (w - 16) / (overlay_glyph_width * overlay_text_scale(w))));
}

void Window::show_go_to() {
    wake_bar();
    if (auto shown = go_to_.shown()) {
        show_notice(std::move(*shown));
        return;
    }
    sdl_->notice.clear();
    redraw();
}

void Window::show_notice(std::string text) {
    sdl_->notice = std::move(text);
    sdl_->notice_until = sdl().SDL_GetTicks64() + notice_ms;
    redraw();
}

// Once its time is up the notice goes: the picture is drawn again without it.
void Window::expire_notice() {
    if (sdl_->notice.empty() || sdl().SDL_GetTicks64() < sdl_->notice_until) return;
    sdl_->notice.clear();
    redraw();
}

void Window::toggle_fullscreen() {
    const bool full = (sdl().SDL_GetWindowFlags(sdl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    sdl().SDL_SetWindowFullscreen(sdl_->window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    sdl_->drawn_w = 0;
    sdl_->fullscreen = !full;
    if (!full) {
        // Into full screen: the pointer goes at once.
        sdl_->last_pointer_move = sdl().SDL_GetTicks64() - pointer_idle_ms;
    }
    update_pointer(false);
}

void Window::poll(WindowInput& input) {
    SDL_Event e;
    bool pointer_moved = false;
    while (sdl().SDL_PollEvent(&e)) {
        if (sdl_->taker && sdl_->taker->take(e)) continue;
        switch (e.type) {
        case SDL_MOUSEMOTION:
            // SDL reports the pointer where it is when the window comes under
            // it, without a move: that one is no move.
            if (e.motion.xrel != 0 || e.motion.yrel != 0) {
                pointer_moved = true;
                wake_bar();
            }
            on_pointer(e.motion.x, e.motion.y, false, false, input);
            hover(std::pair{e.motion.x, e.motion.y});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT) break;
            on_pointer(e.button.x, e.button.y, e.type == SDL_MOUSEBUTTONDOWN, e.type == SDL_MOUSEBUTTONUP, input);
            hover(std::pair{e.button.x, e.button.y});
            pointer_moved = true;
            wake_bar();
            break;
        case SDL_QUIT: input.close_requested = true; break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) input.close_requested = true;
            // A button let go elsewhere ends a drag all the same.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                sdl_->dragging = false;
                input.focus = false;
            }
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) input.focus = true;
            if (e.window.event == SDL_WINDOWEVENT_LEAVE && !sdl_->dragging) hover(std::nullopt);
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                sdl_->drawn_w = 0;
                redraw();
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool press = e.type == SDL_KEYDOWN;
            const SDL_Scancode sc = e.key.keysym.scancode;
            if (sc == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT)) {
                if (press && !e.key.repeat) toggle_fullscreen();
                break;
            }
            if (sc == SDL_SCANCODE_F12) {
                if (press && !e.key.repeat) input.screenshot_requested = true;
                break;
            }
            const std::optional<pc::Set1Key> key = set1_key(sc);
            if (!key) {
                if (press) input.key_pressed = true;
                break;
            }
            // The viewer's keys are the host's: they never reach the program.
            // Held keys repeat their make code, as the keyboard's typematic does.
            const std::string_view position = pc::set1_position(*key);
            // g opens the go-to entry, which takes every key while open.
            if (sdl_->timeline && go_to_.key(position, press, input.viewer)) {
                if (press) show_go_to();
                break;
            }
            if (viewer_key_at(position) == ViewerKey::next_look) {
                if (press && !e.key.repeat) {
                    look_ = next_look(look_);
                    show_notice("look: " + std::string(look_name(look_)));
                }
                break;
            }
            if (press && viewer_key_at(position)) wake_bar();
            sort_key_event(position,
                           !press         ? KeyMotion::release
                           : e.key.repeat ? KeyMotion::repeat
                                          : KeyMotion::press,
                           input.viewer, input.scan_bytes);
            if (press) input.key_pressed = true;
            break;
        }
        default: break;
        }
    }
    update_pointer(pointer_moved);
    expire_notice();
    update_bar();
}

}  // namespace host
