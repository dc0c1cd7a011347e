// The SDL window that shows the frames: 320x200 (or the 640x400 text screen)
// at 4:3 by default. The picture looks as if enlarged by nearest neighbour
// to a whole multiple at least as large as the window, then reduced linearly
// to the window: pixels stay sharp and rows stay even at any window size
// (host/outputs/sharp_scale.h does it in one pass).
// With integer scaling the picture is enlarged by whole factors only and
// letterboxed. Alt+Enter toggles desktop fullscreen; F12 asks for a
// screenshot; closing the window asks the program to end. The mouse pointer
// hides in full screen and after a while without a move, and comes back on
// a move. After a viewer's key or a move of the mouse, the timeline's bar
// shows along the bottom for a while (host/sdl/timeline_bar.h); a click or
// a drag on it asks for a seek.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/core/go_to_entry.h"
#include "host/core/timeline.h"
#include "host/core/viewer.h"
#include "host/core/viewer_input.h"
#include "host/sdl/look.h"
#include "host/outputs/sharp_scale.h"
#include "pc/vga.h"

namespace host {

struct WindowOptions {
    std::string title;
    bool fullscreen = false;
    bool square_pixels = false;
    bool integer_scaling = false;
    Look look = Look::sharp;
    int scale = 0;  // 0: fit the desktop
    // Present through a renderer that waits for the display's refresh
    // (no tearing), instead of the window's own surface.
    bool vsync = false;
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
};

// Where a picture of pw x ph goes in a window of ww x wh.
Rect picture_rect(int ww, int wh, int pw, int ph, bool square_pixels, bool integer_scaling);

// The window's first size (x, y unused): 320 x 200 pixels at `scale` (0:
// the largest whole multiple within three quarters of the usable area), and,
// when that is larger than the usable area, the largest of the same shape
// (4:3, or 16:10 with square pixels) that fits it.
Rect window_size(int scale, bool square_pixels, int usable_w, int usable_h);

// What the user did since the last poll.
struct WindowInput {
    std::vector<std::uint8_t> scan_bytes;  // set 1, E0h prefixes included
    ViewerAsks viewer;                     // the host's keys (Space, arrows, ...), pressed
    bool close_requested = false;
    bool screenshot_requested = false;
    bool key_pressed = false;   // any key went down (F12 and Alt+Enter aside)
    std::optional<bool> focus;  // the window gained (true) or lost (false) the keyboard's focus
    // The frame a click or a drag on the timeline's bar asks for.
    std::optional<std::uint64_t> seek_to;
};

// The window is made, hidden, when the run starts, so that the first frame
// does not wait for it; the first present shows it.
class Window {
public:
    // Throws std::runtime_error when SDL cannot make the window.
    explicit Window(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Draws the picture into the window's surface; show() puts it on screen
    // (and shows the window the first time).
    void draw(const pc::Picture& picture);
    void show();
    void present(const pc::Picture& picture) {
        draw(picture);
        show();
    }
    void poll(WindowInput& input);
    // Shows `text` over the picture for about two seconds (host/notice_overlay.h).
    void show_notice(std::string text);
    // Lines over the top left of the picture until changed (the viewer's
    // help and figures); none hides the panel. Drawn again only when they change.
    void show_panel(std::vector<std::string> lines);
    // The characters a line of the panel may have at the window's size.
    std::size_t panel_columns() const;
    // The timeline the bar shows; without one there is no bar.
    void draw_timeline(const Timeline& timeline);
    // Whether the timeline's bar is over the picture.
    bool bar_shown() const;
    bool shown() const;
    // Whether the mouse pointer shows over the window.
    bool pointer_shown() const;
    const pc::Picture& last_picture() const { return last_; }

private:
    struct Sdl;  // the SDL objects: SDL stays out of this header
    void draw_surface();
    void draw_texture();
    void redraw();
    void toggle_fullscreen();
    void update_pointer(bool moved);
    // The notice and the timeline's bar, over the picture's pixels.
    void draw_overlays(PixelLayout layout, int width, int height, std::uint32_t* pixels, int stride);
    void expire_notice();
    // Shows the bar for a while from now.
    void wake_bar();
    // The bar comes, goes, or is drawn again for what it now says.
    void update_bar();
    // A press, move or release of the mouse's first button at (x, y) of the window.
    void on_pointer(int x, int y, bool pressed, bool released, WindowInput& input);

    // The go-to entry's text while it is open, or what it refused.
    void show_go_to();
    // The picture shown is the text screen (80x25 cells of 8x16): the bar keeps off its last line.
    bool over_text_screen() const;

    WindowOptions options_;
    std::unique_ptr<Sdl> sdl_;
    GoToEntry go_to_;
    Look look_ = Look::sharp;
    pc::Picture last_;
};

}  // namespace host
