// The fire text page: a page written one character column a frame into the
// text bitmap, each glyph pouring heat into a coarse heat map that glows
// behind the text in blue and white (the cold fire), spreads and dies out.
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

constexpr int columns = FireTextPage::heat_columns;
constexpr int cells = FireTextPage::heat_cells;
constexpr int glyph_bytes = 96;  // 12 rows of 8 pixels
constexpr int glyph_rows = 12;
constexpr int page_lines = 12;
constexpr int page_columns = 30;
constexpr int first_shown_heat_row = 4, last_shown_heat_row = 41;
constexpr int first_shown_heat_column = 10;

// The heat grid with one zero cell before it and a zero row (and one more
// cell) after it, so that the update reads "outside" neighbours as 0
// without a bounds test.
constexpr int guard_before = 1;
constexpr int guard_after = columns + 1;
using HeatGrid = std::array<std::uint8_t, guard_before + cells + guard_after>;

std::array<std::uint8_t, 40 * 3> make_cold_palette() {
    std::array<std::uint8_t, 40 * 3> rgb{};
    auto set = [&](int entry, int r, int g, int b) {
        rgb[3 * entry] = static_cast<std::uint8_t>(r);
        rgb[3 * entry + 1] = static_cast<std::uint8_t>(g);
        rgb[3 * entry + 2] = static_cast<std::uint8_t>(b);
    };
    for (int i = 0; i < 16; ++i) set(i, 0, 0, 4 * i);            // black to blue
    for (int i = 0; i < 16; ++i) set(16 + i, 4 * i, 4 * i, 63);  // blue to near white
    for (int i = 32; i < 40; ++i) set(i, 63, 63, 63);            // white
    return rgb;
}

}  // namespace

struct FireTextPage::State {
    State(SceneContext c, TextBitmap& t, std::span<const std::uint8_t> f) : context(c), text_bitmap(t), page_font(f) {}

    std::uint8_t* heat() { return heat_map.data() + guard_before; }
    std::uint8_t* scratch() { return heat_scratch.data() + guard_before; }

    void write_character_column(const PageBuffer& page_buffer);
    void update_heat_map();
    void draw_heat();

    SceneContext context;
    TextBitmap& text_bitmap;
    std::span<const std::uint8_t> page_font;
    const std::array<std::uint8_t, 40 * 3> cold_palette = make_cold_palette();
    HeatGrid heat_map{};
    HeatGrid heat_scratch{};
    std::uint16_t glyph_column = 0;
    std::uint16_t left_sum = 0, right_sum = 0;
    std::uint8_t page_written_flag = 0;
    std::uint8_t fire_out_flag = 0;
};

FireTextPage::FireTextPage(SceneContext context, TextBitmap& text_bitmap, std::span<const std::uint8_t> page_font)
    : state_(std::make_unique<State>(context, text_bitmap, page_font)) {}
FireTextPage::~FireTextPage() = default;

std::span<const std::uint8_t, FireTextPage::heat_cells> FireTextPage::heat_map() const {
    return std::span<const std::uint8_t, heat_cells>(state_->heat_map.data() + guard_before, heat_cells);
}
std::uint16_t FireTextPage::glyph_column() const { return state_->glyph_column; }
std::uint8_t FireTextPage::page_written_flag() const { return state_->page_written_flag; }
std::uint8_t FireTextPage::fire_out_flag() const { return state_->fire_out_flag; }

// One character column of all 12 lines into the text bitmap; the pixel sums
// of each glyph's halves go as heat into the heat column under its left half.
void FireTextPage::State::write_character_column(const PageBuffer& page_buffer) {
    static constexpr std::array<std::uint8_t, glyph_bytes> empty_glyph{};
    const int m = glyph_column / 8;
    for (int k = 0; k < page_lines; ++k) {
        const std::size_t code = page_buffer[page_columns * k + m];
        // A code beyond the font (255 has no glyph) writes an empty cell.
        const std::uint8_t* glyph =
            (code + 1) * glyph_bytes <= page_font.size() ? &page_font[code * glyph_bytes] : empty_glyph.data();
        for (int r = 0; r < glyph_rows; ++r) {
            const std::uint8_t* pixels = glyph + 8 * r;
            std::memcpy(&text_bitmap[(4 + 12 * k + r) * text_bitmap_width + glyph_column], pixels, 8);
            left_sum = static_cast<std::uint16_t>(left_sum + pixels[0] + pixels[1] + pixels[2] + pixels[3]);
            right_sum = static_cast<std::uint16_t>(right_sum + pixels[4] + pixels[5] + pixels[6] + pixels[7]);
        }
        // Only the low 8 bits of 8 x sum go in, and the cell wraps modulo 256.
        std::uint8_t& upper = heat()[(6 + 3 * k) * columns + 10 + 2 * m];
        std::uint8_t& lower = heat()[(7 + 3 * k) * columns + 10 + 2 * m];
        upper = static_cast<std::uint8_t>(upper + static_cast<std::uint8_t>(8 * left_sum));
        lower = static_cast<std::uint8_t>(lower + static_cast<std::uint8_t>(8 * right_sum));
        left_sum = 0;
        right_sum = 0;
    }
    glyph_column = static_cast<std::uint16_t>(glyph_column + 8);
    if (glyph_column == text_bitmap_width) {
        glyph_column = 0;
        page_written_flag = 0xFF;
    }
}

// Rows 1..49 spread, at most 38 a cell.
void FireTextPage::State::update_heat_map() {
    if (spread_heat(heat(), scratch(), columns, cells, heat_limit)) fire_out_flag = 0;
}

// All four planes at once: each heat cell is a 4x4 block of its own colour.
void FireTextPage::State::draw_heat() {
    Video& video = context.video;
    video.select_planes(0x0F);
    std::uint32_t line = video.draw_page() + Video::fire_window_offset;
    for (int r = first_shown_heat_row; r <= last_shown_heat_row; ++r) {
        const std::span<const std::uint8_t> cells_shown(heat() + r * columns + first_shown_heat_column,
                                                        Video::fire_window_bytes);
        for (int k = 0; k < 4; ++k, line += 80) video.write_run(line, cells_shown);
    }
}

void FireTextPage::run(const PageBuffer& page_buffer) {
    State& s = *state_;
    Video& video = s.context.video;
    s.page_written_flag = 0;
    s.fire_out_flag = 0;
    s.glyph_column = 0;
    video.set_palette_entries(0, s.cold_palette);

    for (;;) {
        if (s.page_written_flag == 0) s.write_character_column(page_buffer);
        s.update_heat_map();
        video.page_flip_step();
        // The draw page is now the one not on display.
        s.draw_heat();
        draw_text_overlay(video, s.text_bitmap);
        if (s.page_written_flag == 0xFF && s.fire_out_flag == 0xFF) return;
        s.fire_out_flag = 0xFF;
        if (esc_poll(video)) s.context.fade_out.start_fade_out();
    }
}

}  // namespace invite
