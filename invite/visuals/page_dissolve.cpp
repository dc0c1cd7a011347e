// The page dissolve: two leaning burn fronts close in on the text from both
// ends; every text pixel they pass turns into heat in a flame buffer of full
// horizontal resolution, and the flames rise two flame rows (eight screen
// lines) a frame, blurring and cooling, in dark red, red, yellow and white.
#include <algorithm>
#include <array>
#include <cstring>

#include "invite/services/fade_out.h"
#include "invite/services/frame_timer.h"
#include "invite/services/esc_poll.h"
#include "invite/visuals/heat_spread.h"
#include "invite/visuals/scenes.h"
#include "invite/visuals/text_overlay.h"
#include "invite/services/video.h"

namespace invite {

namespace {

constexpr int columns = PageDissolve::flame_columns;
constexpr int rows = PageDissolve::flame_rows;
constexpr int cells = PageDissolve::flame_cells;
constexpr int zero_rows = 2;          // rows 42 and 43: the bottom neighbours of row 41
constexpr int burnt_flame_rows = 38;  // flame row j collects text rows 4j..4j+3
constexpr int first_shown_flame_row = 2, last_shown_flame_row = 39;
constexpr std::uint8_t brightest_drawn = 39;

// One zero cell before the buffer (the top-left neighbour of cell 240),
// then the 42 rows and the two zero rows.
constexpr int guard_before = 1;
using FlameGrid = std::array<std::uint8_t, guard_before + cells + zero_rows * columns>;

std::array<std::uint8_t, 40 * 3> make_hot_palette() {
    std::array<std::uint8_t, 40 * 3> rgb{};
    auto set = [&](int entry, int r, int g, int b) {
        rgb[3 * entry] = static_cast<std::uint8_t>(r);
        rgb[3 * entry + 1] = static_cast<std::uint8_t>(g);
        rgb[3 * entry + 2] = static_cast<std::uint8_t>(b);
    };
    for (int i = 0; i < 8; ++i) set(i, 8 * i, 0, 0);          // black to dark red
    for (int i = 0; i < 16; ++i) set(8 + i, 60, 4 * i, 0);    // red to yellow
    for (int i = 0; i < 16; ++i) set(24 + i, 60, 60, 4 * i);  // yellow to near white
    return rgb;
}

}  // namespace

struct PageDissolve::State {
    State(SceneContext c, TextBitmap& t) : context(c), text_bitmap(t) {}

    std::uint8_t* flames() { return flame_buffer.data() + guard_before; }
    std::uint8_t* scratch() { return flame_scratch.data() + guard_before; }

    void find_burn_fronts();
    void rise();
    void burn();
    void update_flame_buffer();
    void draw_flames();

    SceneContext context;
    TextBitmap& text_bitmap;
    const std::array<std::uint8_t, 40 * 3> hot_palette = make_hot_palette();
    FlameGrid flame_buffer{};
    FlameGrid flame_scratch{};
    std::uint16_t minimum_x = 0, minimum_y = 0, maximum_x = 0, maximum_y = 0;
    std::int16_t left_front = 0, right_front = 0;
    std::uint8_t flames_alive_flag = 0;
    std::uint8_t text_left_flag = 0;
};

PageDissolve::PageDissolve(SceneContext context, TextBitmap& text_bitmap)
    : state_(std::make_unique<State>(context, text_bitmap)) {}
PageDissolve::~PageDissolve() = default;

std::span<const std::uint8_t, PageDissolve::flame_cells> PageDissolve::flame_buffer() const {
    return std::span<const std::uint8_t, flame_cells>(state_->flame_buffer.data() + guard_before, flame_cells);
}
std::int16_t PageDissolve::left_front() const { return state_->left_front; }
std::int16_t PageDissolve::right_front() const { return state_->right_front; }
std::uint8_t PageDissolve::flames_alive_flag() const { return state_->flames_alive_flag; }
std::uint8_t PageDissolve::text_left_flag() const { return state_->text_left_flag; }

// The fronts start where the text does, leaning by one column for every
// 16 text rows down (a division by 16: the fronts themselves lean one column
// a flame row). An empty bitmap gives 250 and 0.
void PageDissolve::State::find_burn_fronts() {
    minimum_x = text_bitmap_width;
    minimum_y = text_bitmap_height;
    maximum_x = 0;
    maximum_y = 0;
    for (int y = 0; y < text_bitmap_height; ++y)
        for (int x = 0; x < text_bitmap_width; ++x)
            if (text_bitmap[y * text_bitmap_width + x] != 0) {
                if (x <= minimum_x) minimum_x = static_cast<std::uint16_t>(x);
                if (y <= minimum_y) minimum_y = static_cast<std::uint16_t>(y);
                if (x >= maximum_x) maximum_x = static_cast<std::uint16_t>(x);
                if (y >= maximum_y) maximum_y = static_cast<std::uint16_t>(y);
            }
    left_front = static_cast<std::int16_t>(minimum_x + minimum_y / 16);
    right_front = static_cast<std::int16_t>(maximum_x + maximum_y / 16);
}

// Rows 1..41 take rows 3..43; the zero rows 42 and 43 empty rows 40 and 41.
void PageDissolve::State::rise() { std::memmove(flames() + columns, flames() + 3 * columns, (rows - 1) * columns); }

// In flame row j the columns x <= left front - j and x > right front - j
// burn: their four text pixels become heat, four times their sum.
void PageDissolve::State::burn() {
    for (int j = 0; j < burnt_flame_rows; ++j) {
        const int left_end = std::clamp(left_front - j + 1, 0, columns);      // burns [0, left_end)
        const int right_start = std::clamp(right_front - j + 1, 0, columns);  // burns [right_start, 240)
        std::uint8_t* row0 = &text_bitmap[4 * j * text_bitmap_width];
        std::uint8_t* flame_row = flames() + j * columns;
        auto burn_columns = [&](int first, int last) {
            for (int x = first; x < last; ++x) {
                std::uint8_t* p = row0 + x;
                const int h = p[0] + p[text_bitmap_width] + p[2 * text_bitmap_width] + p[3 * text_bitmap_width];
                flame_row[x] = static_cast<std::uint8_t>(flame_row[x] + 4 * h);
                p[0] = p[text_bitmap_width] = p[2 * text_bitmap_width] = p[3 * text_bitmap_width] = 0;
            }
        };
        if (left_end >= right_start) {
            burn_columns(0, columns);  // the fronts have passed each other here
        } else {
            burn_columns(0, left_end);
            burn_columns(right_start, columns);
        }
    }
}

// Rows 1..41 spread, at most 64 a cell; the zero rows below stay zero.
void PageDissolve::State::update_flame_buffer() {
    if (spread_heat(flames(), scratch(), columns, cells, flame_limit)) flames_alive_flag = 0xFF;
}

// Plane by plane: each flame cell is one pixel wide and four lines high,
// its heat clamped to the last colour of the hot palette.
void PageDissolve::State::draw_flames() {
    Video& video = context.video;
    const std::uint32_t window_start = video.draw_page() + Video::fire_window_offset;
    std::array<std::uint8_t, Video::fire_window_bytes> colours;
    for (int plane = 0; plane < 4; ++plane) {
        video.select_planes(static_cast<std::uint8_t>(1 << plane));
        std::uint32_t line = window_start;
        for (int r = first_shown_flame_row; r <= last_shown_flame_row; ++r) {
            const std::uint8_t* row = flames() + r * columns + plane;
            for (int b = 0; b < Video::fire_window_bytes; ++b) colours[b] = std::min(row[4 * b], brightest_drawn);
            for (int k = 0; k < 4; ++k, line += 80) video.write_run(line, colours);
        }
    }
}

void PageDissolve::run() {
    State& s = *state_;
    Video& video = s.context.video;
    s.find_burn_fronts();
    s.context.timer.wait_for_next_frame();
    video.set_palette_entries(0, s.hot_palette);

    for (;;) {
        s.flames_alive_flag = 0;
        s.text_left_flag = 0;
        s.rise();
        s.burn();
        s.left_front = static_cast<std::int16_t>(s.left_front + 4);
        s.right_front = static_cast<std::int16_t>(s.right_front - 4);
        s.update_flame_buffer();
        video.page_flip_step();
        // The draw page is now the one not on display.
        s.draw_flames();
        if (draw_text_overlay(video, s.text_bitmap)) s.text_left_flag = 0xFF;
        if (s.flames_alive_flag == 0 && s.text_left_flag == 0) return;
        if (esc_poll(video)) s.context.fade_out.start_fade_out();
    }
}

}  // namespace invite
