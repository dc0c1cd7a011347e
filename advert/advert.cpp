#include "advert/advert.h"

#include <algorithm>

#include "advert/closing_screen.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/scan_codes.h"

namespace advert {

namespace {

// The VGA registers the advert writes: sequencer 02h map mask and 04h
// memory mode, graphics controller 04h read map select, CRTC 0Ch/0Dh start
// address, 14h underline and 17h mode control.
using namespace pc::port;
constexpr std::uint8_t display_not_drawing = pc::VgaCrtc::display_disabled;  // bits of input status #1
constexpr std::uint8_t vertical_retrace = pc::VgaCrtc::vertical_retrace;
constexpr std::uint8_t esc_make_code = pc::set1("Escape").make;

// The text layer's place: row 76 plus the bounce, 4 pixels in.
constexpr int text_layer_origin = 76 * 80 + 1;

void set_map_mask(pc::Machine& m, int plane) {
    m.out16(sequencer_address, static_cast<std::uint16_t>((1u << plane) << 8 | 0x02));
}
void set_read_map(pc::Machine& m, int plane) {
    m.out16(graphics_address, static_cast<std::uint16_t>(plane << 8 | 0x04));
}

void set_video_mode(pc::Machine& m, std::uint8_t mode) {
    pc::Registers r;
    r.set_ax(mode);  // AH=00h set mode
    m.int86(0x10, r);
}

void split_by_plane(std::span<const std::uint8_t, tile_size> tile, PlanarTile& planar) {
    for (int row = 0; row < tile_height; ++row)
        for (int k = 0; k < planar_row; ++k)
            for (int q = 0; q < 4; ++q)
                planar[q][row * planar_row + k] = tile[row * tile_width + (4 * k + q) % tile_width];
}

}  // namespace

void Advert::run(pc::Machine& machine) {
    start_up(machine);
    for (;;) frame(machine);
}

void Advert::start_up(pc::Machine& m) {
    set_video_mode(m, 0x13);

    m.out8(dac_write_address, 0);
    for (std::uint8_t component : advert_palette()) m.out8(dac_data, component);
    for (int i = advert_palette_size; i < 768; ++i) m.out8(dac_data, 0);  // colours 65..255 black

    // Unchained: memory mode without chain 4, the CRTC addressing bytes.
    // Video memory is not cleared: every frame draws all 200 rows.
    m.out16(sequencer_address, 0x0604);
    m.out16(crtc_address, 0x0014);
    m.out16(crtc_address, 0xE317);

    message_position_ = 0;
    split_by_plane(tile_a(), planar_tile_a_);
    split_by_plane(tile_b(), planar_tile_b_);
    build_next_message_page();
    page_index_ = 0;
    page_timer_ = frames_per_page;
}

void Advert::frame(pc::Machine& m) {
    draw_page(m);
    show_page(m);
}

void Advert::draw_page(pc::Machine& m) {
    // Tile A in bands 1, 3 and 5 moves left; tile B in bands 2 and 4 right.
    band_blit(m, planar_tile_a_, 0, tile_offset_);
    band_blit(m, planar_tile_b_, 40, tile_width - tile_offset_);
    band_blit(m, planar_tile_a_, 80, tile_offset_);
    band_blit(m, planar_tile_b_, 120, tile_width - tile_offset_);
    band_blit(m, planar_tile_a_, 160, tile_offset_);
    if (++tile_offset_ == tile_width) tile_offset_ = 0;

    // The timer is decremented before it is tested: the first page stays
    // one frame less. A new page shows in this same frame.
    if (--page_timer_ == 0) {
        page_timer_ = frames_per_page;
        build_next_message_page();
    }
    add_text_layer(m);
}

void Advert::show_page(pc::Machine& m) {
    const std::uint16_t base = static_cast<std::uint16_t>(page_bytes * page_index_);
    // Write the start address while the display draws, then wait for the
    // retrace that takes it.
    m.in8_while(input_status_1, display_not_drawing, display_not_drawing);
    m.out16(crtc_address, static_cast<std::uint16_t>((base & 0xFF00) | 0x0C));
    m.out16(crtc_address, static_cast<std::uint16_t>((base & 0x00FF) << 8 | 0x0D));
    m.in8_while(input_status_1, vertical_retrace, vertical_retrace);
    m.in8_while(input_status_1, vertical_retrace, 0);
    page_index_ = 1 - page_index_;
}

void Advert::band_blit(pc::Machine& m, const PlanarTile& tile, int start_row, int offset) {
    if (m.in8(keyboard_data) == esc_make_code) exit_sequence(m);

    pc::Vga& vga = m.vga();
    const std::uint32_t page = page_bytes * static_cast<std::uint32_t>(page_index_);
    for (int p = 0; p < 4; ++p) {
        set_map_mask(m, p);
        // Pixel 4c + p of the band is pixel offset + p + 4c of the widened row.
        const std::uint8_t* plane = tile[static_cast<std::size_t>((offset + p) & 3)].data() + ((offset + p) >> 2);
        for (int r = 0; r < tile_height; ++r)
            vga.write_window_run(page + 80 * static_cast<std::uint32_t>(start_row + r),
                                 std::span(plane + planar_row * r, 80));
    }
}

void Advert::add_text_layer(pc::Machine& m) {
    const int e = bounce_table()[page_timer_ - 1];
    pc::Vga& vga = m.vga();
    const std::uint32_t origin = page_bytes * static_cast<std::uint32_t>(page_index_) + text_layer_origin + e;
    std::array<std::uint8_t, planar_text_row> row{};
    for (int p = 0; p < 4; ++p) {
        set_map_mask(m, p);
        set_read_map(m, p);
        const std::uint8_t* from = planar_text_layer_[static_cast<std::size_t>(p)].data();
        for (int y = 0; y < text_layer_height; ++y, from += planar_text_row) {
            const std::uint32_t to = origin + 80 * static_cast<std::uint32_t>(y);
            vga.read_window_run(to, row);
            for (std::size_t c = 0; c < row.size(); ++c) row[c] = static_cast<std::uint8_t>(row[c] + from[c]);
            vga.write_window_run(to, row);
        }
    }
}

void Advert::exit_sequence(pc::Machine& m) {
    scene_ = Scene::fade;
    std::copy_n(advert_palette().begin(), advert_palette_size, work_palette_.begin());
    // A component of value v is 0 after v steps: 63 steps black out every colour.
    for (int step = 0; step < 63; ++step) {
        for (std::uint8_t& component : work_palette_)
            if (component != 0) --component;
        m.in8_while(input_status_1, vertical_retrace, 0);
        m.out8(dac_write_address, 0);
        for (std::uint8_t component : work_palette_) m.out8(dac_data, component);
    }

    scene_ = Scene::banner;
    set_video_mode(m, 0x03);
    draw_closing_screen(m, closing_screen(), 0);

    pc::Registers r;
    r.set_ax(0x0200);  // set cursor position: page 0, row 7, column 0
    r.set_bx(0x0000);
    r.set_dx(0x0700);
    m.int86(0x10, r);

    // Terminate with return code 0.
    r = {};
    r.set_ax(0x4C00);
    m.int86(0x21, r);
    throw pc::ProgramExit{0};  // DOS does not come back from 4Ch
}

std::string Advert::chapter() const {
    switch (scene_) {
    case Scene::messages:
        return "message " + std::to_string(message_number_) +
               (message_cycle_ > 1 ? ", cycle " + std::to_string(message_cycle_) : "");
    case Scene::fade: return "fade";
    case Scene::banner: return "banner";
    }
    return {};
}

void Advert::build_next_message_page() {
    const std::size_t drawn_from = message_position_;
    message_position_ = advert::build_next_message_page(message_text(), message_position_, big_font(), text_layer_);
    // A page drawn from the start of the text begins the count again.
    if (drawn_from == 0 && message_number_ > 0) {
        message_number_ = 0;
        ++message_cycle_;
    }
    ++message_number_;
    for (int y = 0; y < text_layer_height; ++y)
        for (int k = 0; k < planar_text_row; ++k)
            for (int q = 0; q < 4; ++q)
                planar_text_layer_[static_cast<std::size_t>(q)][static_cast<std::size_t>(y * planar_text_row + k)] =
                    text_layer_[static_cast<std::size_t>(y * text_layer_width + 4 * k + q)];
}

}  // namespace advert
