// The SDL window that shows the frames: 320x200 (or the 640x400 text screen)
// at 4:3 by default. The picture is first enlarged by nearest neighbour to a
// whole multiple at least as large as the window, then reduced linearly to
// the window: pixels stay sharp and rows stay even at any window size.
// With integer scaling the picture is enlarged by whole factors only and
// letterboxed. Alt+Enter toggles desktop fullscreen; F12 asks for a
// screenshot; closing the window asks the program to end.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/vga.h"

namespace host {

struct WindowOptions {
    std::string title;
    bool fullscreen = false;
    bool square_pixels = false;
    bool integer_scaling = false;
    int scale = 0;  // 0: fit the desktop
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

// Where a picture of pw x ph goes in a window of ww x wh.
Rect picture_rect(int ww, int wh, int pw, int ph, bool square_pixels, bool integer_scaling);

// What the user did since the last poll.
struct WindowInput {
    std::vector<std::uint8_t> scan_bytes;  // set 1, E0h prefixes included
    bool close_requested = false;
    bool screenshot_requested = false;
};

class Window {
public:
    // Throws std::runtime_error when SDL cannot make the window.
    explicit Window(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void present(const pc::Picture& picture);
    void poll(WindowInput& input);
    const pc::Picture& last_picture() const { return last_; }

private:
    void redraw();
    void toggle_fullscreen();

    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* source_ = nullptr;   // the picture, nearest neighbour
    SDL_Texture* enlarged_ = nullptr;  // a whole multiple of it, reduced linearly
    int source_w_ = 0, source_h_ = 0;
    int enlarged_w_ = 0, enlarged_h_ = 0;
    pc::Picture last_;
};

}  // namespace host
