// The scan-out: what the CRTC, attribute controller and DAC make of video
// memory, as one picture.
//
// Which picture comes from the attribute mode control (10h): bit 0 clear is
// text (640x400, 80x25 cells of 8x16); bit 6 set is 256 colours (320x200, one
// byte a pixel, the four planes side by side); otherwise 16 colours (640x480,
// one bit a pixel in each plane, as mode 12h).
//
// A line is offset * 2 plane bytes (text: cells) after the one above it. In
// 256 colours pixel (x, y) is plane x % 4 at start + offset * 2 * y + x / 4;
// in doubleword mode (13h) the CRTC walks the same compact layout that
// chain-4 writes make (vga.h), so chained and unchained frames read alike.
// Addresses wrap at 64 KB (text: 32 KB).
//
// Text blink is shown as the hardware shows it when attribute mode control
// bit 3 is set (the BIOS default): a cell with attribute bit 7 shows its
// character for 16 frames and only its background for the next 16, counted
// by the frames since power-on; with bit 3 clear, bit 7 brightens the
// background instead. The cursor (CRTC 0Ah..0Fh) is drawn in the cell's
// foreground colour over its scan lines, on for 8 frames and off for 8.
#include "pc/vga.h"
#include "pc/vga_font.h"
#include "pc/vga_scan_out_256.h"

namespace pc {

namespace {

void resize(Picture& out, int width, int height) {
    out.width = width;
    out.height = height;
    out.rgb.resize(static_cast<std::size_t>(width) * height * 3);
}

}  // namespace

void Vga::scan_out(std::uint16_t start, Picture& out) const {
    const std::uint8_t mode_control = attr_.reg(VgaAttributeController::mode_control);
    if (!(mode_control & VgaAttributeController::graphics_mode)) scan_out_text(start, out);
    else if (mode_control & VgaAttributeController::eight_bit_colour) scan_out_256(start, out);
    else scan_out_16(start, out);
}

void Vga::scan_out_256(std::uint16_t start, Picture& out) const {
    constexpr int width = 320, height = 200;
    resize(out, width, height);
    const std::uint8_t* const planes[4] = {planes_[0].data(), planes_[1].data(), planes_[2].data(), planes_[3].data()};
    scan_lines_256(planes, start, crtc_.pitch(), height, shown_colours(dac()), out.rgb.data());
}

bool Vga::scan_out_dac_indices(std::uint16_t start, std::vector<std::uint8_t>& out) const {
    const std::uint8_t mode_control = attr_.reg(VgaAttributeController::mode_control);
    if (!(mode_control & VgaAttributeController::graphics_mode) ||
        !(mode_control & VgaAttributeController::eight_bit_colour))
        return false;
    constexpr int width = 320, height = 200;
    out.resize(std::size_t{width} * height);
    const std::uint8_t* const planes[4] = {planes_[0].data(), planes_[1].data(), planes_[2].data(), planes_[3].data()};
    scan_index_lines_256(planes, start, crtc_.pitch(), height, out.data());
    return true;
}

void Vga::scan_out_16(std::uint16_t start, Picture& out) const {
    constexpr int width = 640, height = 480;
    resize(out, width, height);
    const ShownColours shown = shown_colours(dac());
    // Colour plane enable, then the palette registers pick the DAC entry.
    const std::uint8_t plane_enable = attr_.reg(VgaAttributeController::colour_plane_enable) & 0x0F;
    std::uint32_t colour[16];
    for (int c = 0; c < 16; ++c) colour[c] = shown[attr_.reg(static_cast<std::uint8_t>(c & plane_enable)) & 0x3F];
    const std::uint32_t pitch = crtc_.pitch();
    std::uint8_t* d = out.rgb.data();
    for (int y = 0; y < height; ++y) {
        const std::uint32_t line = start + pitch * static_cast<std::uint32_t>(y);
        for (int x = 0; x < width; x += 8) {
            const std::uint32_t a = (line + static_cast<std::uint32_t>(x / 8)) & 0xFFFF;
            const unsigned b0 = planes_[0][a], b1 = planes_[1][a], b2 = planes_[2][a], b3 = planes_[3][a];
            const auto at = [&](int bit) {
                return colour[((b0 >> bit) & 1) | ((b1 >> bit) & 1) << 1 | ((b2 >> bit) & 1) << 2 |
                              ((b3 >> bit) & 1) << 3];
            };
            store_4_pixels(d, at(7), at(6), at(5), at(4));
            store_4_pixels(d + 12, at(3), at(2), at(1), at(0));
            d += 24;
        }
    }
}

void Vga::scan_out_text(std::uint16_t start, Picture& out) const {
    constexpr int columns = text_columns, rows = text_rows, width = columns * 8, height = rows * glyph_rows;
    resize(out, width, height);
    const ShownColours shown = shown_colours(dac());
    std::uint32_t colour[16];
    for (int c = 0; c < 16; ++c) colour[c] = shown[attr_.reg(static_cast<std::uint8_t>(c)) & 0x3F];

    const std::uint64_t frame = retraces_ ? retraces_ - 1 : 0;
    const bool blink_enabled = attr_.reg(VgaAttributeController::mode_control) & VgaAttributeController::blink_enable;
    const bool blink_hidden = (frame / 16) & 1;
    const bool cursor_shown = !(crtc_.reg(VgaCrtc::cursor_start) & VgaCrtc::cursor_disable) && !((frame / 8) & 1);
    const int cursor_first = crtc_.reg(VgaCrtc::cursor_start) & 0x1F,
              cursor_last = crtc_.reg(VgaCrtc::cursor_end) & 0x1F;
    const std::uint16_t cursor = crtc_.cursor_location();
    const std::uint16_t pitch = static_cast<std::uint16_t>(crtc_.pitch());

    for (int row = 0; row < rows; ++row) {
        const std::uint16_t line = static_cast<std::uint16_t>(start + row * pitch);
        for (int column = 0; column < columns; ++column) {
            const std::uint16_t cell = static_cast<std::uint16_t>(line + column);
            const std::uint32_t at = (std::uint32_t{cell} * 2) & (text_size - 1);
            const std::uint8_t ch = text_[at], attribute = text_[at + 1];
            int fg = attribute & 0x0F;
            int bg = blink_enabled ? (attribute >> 4) & 0x07 : attribute >> 4;
            if (blink_enabled && (attribute & 0x80) && blink_hidden) fg = bg;
            const std::uint32_t f = colour[fg], b = colour[bg];
            const auto& glyph = code_page_437_font[ch];
            const bool cursor_here = cursor_shown && cell == cursor;
            for (int y = 0; y < glyph_rows; ++y) {
                std::uint8_t bits = glyph[y];
                if (cursor_here && y >= cursor_first && y <= cursor_last) bits = 0xFF;
                std::uint8_t* d =
                    out.rgb.data() + ((static_cast<std::size_t>(row) * glyph_rows + y) * width + column * 8) * 3;
                for (int half = 0; half < 2; ++half, d += 12, bits = static_cast<std::uint8_t>(bits << 4)) {
                    const std::uint32_t c0 = bits & 0x80 ? f : b, c1 = bits & 0x40 ? f : b;
                    const std::uint32_t c2 = bits & 0x20 ? f : b, c3 = bits & 0x10 ? f : b;
                    store_4_pixels(d, c0, c1, c2, c3);
                }
            }
        }
    }
}

}  // namespace pc
