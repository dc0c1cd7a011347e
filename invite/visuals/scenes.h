// The intro's scenes and text effects, as the main sequence calls them.
// Each scene keeps its state in its object, which lives for the whole run
// and is never reset: a scene runs once per program run.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "invite/visuals/text_bitmap.h"

namespace invite {

class Video;
class FrameTimer;
class FadeOut;

// What every scene draws and waits with.
struct SceneContext {
    Video& video;
    FrameTimer& timer;
    FadeOut& fade_out;
};

class LogoScene {
public:
    LogoScene(SceneContext context, std::span<const std::uint8_t> logo_images);
    ~LogoScene();
    void run();  // returns when done; after ESC it never returns
private:
    struct State;
    std::unique_ptr<State> state_;
};

class PictureScrollScene {
public:
    PictureScrollScene(SceneContext context, std::span<const std::uint8_t> scroll_picture,
                       std::span<const std::uint8_t> scroll_palette, std::span<const std::uint8_t> scroll_path);
    ~PictureScrollScene();
    void run();
private:
    struct State;
    std::unique_ptr<State> state_;
};

class BackgroundFadeIn {
public:
    // Keeps its own copies of picture and palette: it changes them in place.
    BackgroundFadeIn(SceneContext context, std::span<const std::uint8_t> background_picture,
                     std::span<const std::uint8_t> background_palette);
    ~BackgroundFadeIn();
    void run();
private:
    struct State;
    std::unique_ptr<State> state_;
};

class FireTextPage {
public:
    FireTextPage(SceneContext context, TextBitmap& text_bitmap, std::span<const std::uint8_t> page_font);
    ~FireTextPage();
    void run(const PageBuffer& page_buffer);
private:
    struct State;
    std::unique_ptr<State> state_;
};

class PageDissolve {
public:
    PageDissolve(SceneContext context, TextBitmap& text_bitmap);
    ~PageDissolve();
    void run();
private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace invite
