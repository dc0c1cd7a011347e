// The BBS advert: five bands of tiles sliding sideways in unchained 320x200,
// four lines of big shaded text bobbing over them and changing every 180
// frames; on ESC a palette fade, text mode and the closing screen.
//
// Video layout: pixel (x, y) of a video page lies in plane x mod 4 at byte
// page start + 80y + x div 4; page 0 starts at 0, page 1 at 16000 (3E80h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "advert/message_pages.h"
#include "advert/stored_data.h"

namespace pc {
class Machine;
}

namespace advert {

// A tile row five times side by side, so a band blit walks it without a wrap
// test, split by plane once at start-up: plane q of a row holds pixels q,
// q + 4, q + 8, ..., so each row of a band is one run for each plane.
inline constexpr int widened_row = 5 * tile_width;
inline constexpr int planar_row = widened_row / 4;
using PlanarTile = std::array<std::array<std::uint8_t, planar_row * tile_height>, 4>;

// The text layer split by plane the same way, each time a page is built:
// plane q of a row holds its pixels q, q + 4, q + 8, ...
inline constexpr int planar_text_row = text_layer_width / 4;
using PlanarTextLayer = std::array<std::array<std::uint8_t, planar_text_row * text_layer_height>, 4>;

inline constexpr std::uint16_t page_bytes = 16000;  // one video page in each plane
inline constexpr int frames_per_page = 180;         // frames a message page stays

class Advert {
public:
    Advert() = default;

    // The whole program: start-up, the frame loop, and on ESC the exit
    // sequence, which terminates through DOS (pc::ProgramExit).
    void run(pc::Machine& machine);

    void start_up(pc::Machine& machine);
    // One frame: draw the page not on display, show it at the next retrace.
    void frame(pc::Machine& machine);
    // The drawing half of a frame: bands, tile offset, page timer, text layer.
    void draw_page(pc::Machine& machine);
    // The showing half: the start address in the visible part, then the retrace.
    void show_page(pc::Machine& machine);
    // Polls ESC, then draws 40 rows of `tile` from `start_row` of the page
    // being drawn, moved left by `offset` (0..80) pixels.
    void band_blit(pc::Machine& machine, const PlanarTile& tile, int start_row, int offset);
    // Adds the text layer to the page being drawn at the bounce of this frame.
    void add_text_layer(pc::Machine& machine);
    // Fades the palette out, leaves the closing screen in text mode and ends.
    [[noreturn]] void exit_sequence(pc::Machine& machine);
    // Draws the message page at the message position and moves on.
    void build_next_message_page();

    // The scene, by name: "message 3" ("message 3, cycle 2" once the text has
    // started again), fade, banner.
    std::string chapter() const;

    int tile_offset() const { return tile_offset_; }
    int page_index() const { return page_index_; }
    int page_timer() const { return page_timer_; }
    std::size_t message_position() const { return message_position_; }
    const TextLayer& text_layer() const { return text_layer_; }
    const PlanarTile& planar_tile_b() const { return planar_tile_b_; }

private:
    int tile_offset_ = 0;  // 0..79: tile A moves left by it, tile B right
    int page_index_ = 0;   // the video page being drawn
    int page_timer_ = frames_per_page;
    std::size_t message_position_ = 0;
    enum class Scene { messages, fade, banner };
    Scene scene_ = Scene::messages;
    int message_number_ = 0;  // from 1, of the page in the text layer
    int message_cycle_ = 1;   // how often the message text has started
    TextLayer text_layer_{};
    PlanarTextLayer planar_text_layer_{};
    PlanarTile planar_tile_a_{};
    PlanarTile planar_tile_b_{};
    std::array<std::uint8_t, advert_palette_size> work_palette_{};
};

}  // namespace advert
