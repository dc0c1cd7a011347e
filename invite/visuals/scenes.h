// The intro's scenes and text effects, as the main sequence calls them.
// Each scene keeps its state in its object, which lives for the whole run
// and is never reset: a scene runs once per program run.
//
// The scroll scene and the fire text page read their assets through the
// spans they are given, which must outlive them (the stored assets do); the
// logo scene and the background fade-in copy theirs.
//
// The read-only accessors show a scene's state to tests; a sink that is
// called while the scene waits for a frame sees the state of that frame.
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
    static constexpr int image_bytes = 6000;  // 300x20

    LogoScene(SceneContext context, std::span<const std::uint8_t> logo_images);
    ~LogoScene();
    void run();  // returns when done; after ESC it never returns

    std::uint8_t logo_phase() const;
    std::uint8_t first_logo_level() const;
    std::uint8_t second_logo_level() const;
    std::span<const std::uint8_t, image_bytes> combined_logo() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

class PictureScrollScene {
public:
    PictureScrollScene(SceneContext context, std::span<const std::uint8_t> scroll_picture,
                       std::span<const std::uint8_t> scroll_palette, std::span<const std::uint8_t> scroll_path);
    ~PictureScrollScene();
    // Returns after the hold, or at once on ESC while the picture moves;
    // after ESC in the hold (but its last frame) it never returns.
    void run();

private:
    struct State;
    std::unique_ptr<State> state_;
};

class BackgroundFadeIn {
public:
    static constexpr int picture_bytes = 64000;  // 320x200
    static constexpr int palette_bytes = 768;
    static constexpr std::uint8_t index_shift = 56;

    // Keeps its own copies of picture and palette: it changes them in place.
    BackgroundFadeIn(SceneContext context, std::span<const std::uint8_t> background_picture,
                     std::span<const std::uint8_t> background_palette);
    ~BackgroundFadeIn();
    void run();  // returns when the fade is complete; after ESC it never returns

    std::span<const std::uint8_t, picture_bytes> background_picture() const;
    std::span<const std::uint8_t, palette_bytes> background_palette() const;
    std::span<const std::uint8_t, palette_bytes> working_palette() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

class FireTextPage {
public:
    static constexpr int heat_columns = 80;
    static constexpr int heat_rows = 50;
    static constexpr int heat_cells = heat_columns * heat_rows;
    static constexpr std::uint8_t heat_limit = 38;

    FireTextPage(SceneContext context, TextBitmap& text_bitmap, std::span<const std::uint8_t> page_font);
    ~FireTextPage();
    void run(const PageBuffer& page_buffer);

    std::span<const std::uint8_t, heat_cells> heat_map() const;
    std::uint16_t glyph_column() const;
    std::uint8_t page_written_flag() const;
    std::uint8_t fire_out_flag() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

class PageDissolve {
public:
    static constexpr int flame_columns = 240;
    static constexpr int flame_rows = 42;  // followed by two rows that stay 0
    static constexpr int flame_cells = flame_columns * flame_rows;
    static constexpr std::uint8_t flame_limit = 64;

    PageDissolve(SceneContext context, TextBitmap& text_bitmap);
    ~PageDissolve();
    void run();

    std::span<const std::uint8_t, flame_cells> flame_buffer() const;
    std::int16_t left_front() const;
    std::int16_t right_front() const;
    std::uint8_t flames_alive_flag() const;
    std::uint8_t text_left_flag() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace invite
