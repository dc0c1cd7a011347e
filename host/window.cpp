/*
 * Shows pictures in an SDL window and collects the user's keys and requests. present copies a
 * picture into a texture and calls redraw, which asks picture_rect for its place and draws it,
 * directly or through an enlarged texture. poll handles the waiting SDL events and redraws from
 * the kept texture when the window changes size or is uncovered. The textures belong to the
 * renderer and the renderer to the window, so cleanup runs in that order.
 */
#include "host/window.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "host/scancodes.h"

namespace host {

namespace {

// Shown at 4:3, a pixel of 320x200 (and of 640x400) is 1.2 times taller than wide.
constexpr double tall_pixel = 1.2;
constexpr int largest_texture = 4096;

std::runtime_error sdl_failure(const char* what) { return std::runtime_error(std::string(what) + " (" + SDL_GetError() + ")"); }

}  // namespace

Rect picture_rect(int ww, int wh, int pw, int ph, bool square_pixels, bool integer_scaling) {
    if (ww <= 0 || wh <= 0 || pw <= 0 || ph <= 0) return {};
    const double pixel_h = square_pixels ? 1.0 : tall_pixel;
    if (integer_scaling) {
        // Tries the largest width factor first and rounds the height factor separately. For
        // 320x200 in 1920x1080 with tall pixels, 6x7 and 5x6 are too high and 4x5 fits: 1280x1000
        // at (320, 40). A window too small even for factor 1 falls through to fractional scaling.
        for (int a = std::max(1, ww / pw); a >= 1; --a) {
            const int b = std::max(1, static_cast<int>(std::lround(a * pixel_h)));
            if (pw * a <= ww && ph * b <= wh) return {(ww - pw * a) / 2, (wh - ph * b) / 2, pw * a, ph * b};
        }
    }
    const double aspect = pw / (ph * pixel_h);
    // Fills the width first, and the height instead if that overflows: 320x200 with tall pixels in
    // 1920x1080 would need 1440 rows, so it becomes 1440x1080 at x = 240.
    int w = ww, h = static_cast<int>(std::lround(ww / aspect));
    if (h > wh) {
        h = wh;
        w = static_cast<int>(std::lround(wh * aspect));
    }
    return {(ww - w) / 2, (wh - h) / 2, w, h};
}

Window::Window(const WindowOptions& options) : options_(options) {
    const double pixel_h = options.square_pixels ? 1.0 : tall_pixel;
    int scale = options.scale;
    if (scale <= 0) {
        // Three quarters of the desktop, by whole multiples.
        SDL_Rect usable{0, 0, 1280, 960};
        SDL_GetDisplayUsableBounds(0, &usable);
        // A usable area of 1920x1080 with tall pixels allows 4 by width (1440 / 320) and 3 by
        // height (810 / 240), so the window is 960x720.
        scale = std::max(1, std::min(usable.w * 3 / 4 / 320, static_cast<int>(usable.h * 3 / 4 / (200 * pixel_h))));
    }
    const int w = 320 * scale, h = static_cast<int>(std::lround(200 * pixel_h * scale));
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) throw sdl_failure("cannot open a window");
    // No vsync: frames are paced by the machine's own 70 Hz.
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) {
        // The destructor does not run when a constructor throws, so the window must be released
        // here.
        SDL_DestroyWindow(window_);
        throw sdl_failure("cannot draw in the window");
    }
    SDL_SetWindowMinimumSize(window_, 320, 200);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
}

Window::~Window() {
    if (enlarged_) SDL_DestroyTexture(enlarged_);
    if (source_) SDL_DestroyTexture(source_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

void Window::present(const pc::Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0) return;
    last_ = picture;
    if (!source_ || source_w_ != picture.width || source_h_ != picture.height) {
        if (source_) SDL_DestroyTexture(source_);
        source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, picture.width, picture.height);
        if (!source_) return;
        SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
        source_w_ = picture.width;
        source_h_ = picture.height;
    }
    SDL_UpdateTexture(source_, nullptr, picture.rgb.data(), picture.width * 3);
    redraw();
}

void Window::redraw() {
    if (!source_) return;
    int ww = 0, wh = 0;
    // The size is in pixels, which on a high-DPI display can exceed the window's size in screen
    // coordinates.
    SDL_GetRendererOutputSize(renderer_, &ww, &wh);
    const Rect r = picture_rect(ww, wh, source_w_, source_h_, options_.square_pixels, options_.integer_scaling);
    const SDL_Rect dst{r.x, r.y, r.w, r.h};
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);

    // The smallest whole multiple that covers the picture's place.
    const int k = std::clamp(std::max((r.w + source_w_ - 1) / source_w_, (r.h + source_h_ - 1) / source_h_), 1,
                             largest_texture / std::max(source_w_, source_h_));
    // For 320x200 shown at 1440x1080, k is max(5, 6) = 6: the picture grows to 1920x1200 and is
    // then reduced. A place exactly k times the picture, or integer scaling, needs no smoothing
    // and takes the direct copy at the end.
    const bool exact = options_.integer_scaling || (r.w == source_w_ * k && r.h == source_h_ * k);
    if (!exact && SDL_RenderTargetSupported(renderer_)) {
        if (!enlarged_ || enlarged_w_ != source_w_ * k || enlarged_h_ != source_h_ * k) {
            if (enlarged_) SDL_DestroyTexture(enlarged_);
            enlarged_w_ = source_w_ * k;
            enlarged_h_ = source_h_ * k;
            enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, enlarged_w_, enlarged_h_);
            if (enlarged_) SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
        }
        // If the enlarged texture cannot be made or drawn into, the direct copy below still shows
        // the picture.
        if (enlarged_ && SDL_SetRenderTarget(renderer_, enlarged_) == 0) {
            SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
            SDL_SetRenderTarget(renderer_, nullptr);
            SDL_RenderCopy(renderer_, enlarged_, nullptr, &dst);
            SDL_RenderPresent(renderer_);
            return;
        }
    }
    SDL_RenderCopy(renderer_, source_, nullptr, &dst);
    SDL_RenderPresent(renderer_);
}

void Window::toggle_fullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// Only adds to input: a flag or scan byte left from an earlier poll stays until the caller clears
// it.
void Window::poll(WindowInput& input) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: input.close_requested = true; break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) input.close_requested = true;
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED) redraw();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool press = e.type == SDL_KEYDOWN;
            const SDL_Scancode sc = e.key.keysym.scancode;
            // While Alt is down, Enter is consumed on press and release, so its scan bytes do not
            // reach input. The repeat test keeps a held key from toggling again and again.
            if (sc == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT)) {
                if (press && !e.key.repeat) toggle_fullscreen();
                break;
            }
            if (sc == SDL_SCANCODE_F12) {
                if (press && !e.key.repeat) input.screenshot_requested = true;
                break;
            }
            // Held keys repeat their make code, as the keyboard's typematic does.
            if (const auto key = set1_key(sc)) append_set1_bytes(*key, press, input.scan_bytes);
            break;
        }
        default: break;
        }
    }
}

}  // namespace host
