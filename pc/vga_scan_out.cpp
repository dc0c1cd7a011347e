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

#include <algorithm>
#include <memory>

namespace pc {

class Vga::FrameScan {
public:
    FrameScan(const Vga& vga, std::uint16_t start) : vga_(vga), start_(start) {
        const std::uint8_t mode_control = vga.attr_.reg(VgaAttributeController::mode_control);
        if (!(mode_control & VgaAttributeController::graphics_mode)) {
            const ShownColours shown = shown_colours(vga.dac());
            kind_ = Kind::text;
            width_ = text_columns * 8;
            height_ = text_rows * glyph_rows;
            for (int c = 0; c < 16; ++c) colour_[c] = shown[vga.attr_.reg(static_cast<std::uint8_t>(c)) & 0x3F];
            const std::uint64_t frame = vga.retraces_ ? vga.retraces_ - 1 : 0;
            blink_enabled_ = mode_control & VgaAttributeController::blink_enable;
            blink_hidden_ = (frame / 16) & 1;
            cursor_shown_ = !(vga.crtc_.reg(VgaCrtc::cursor_start) & VgaCrtc::cursor_disable) && !((frame / 8) & 1);
        } else if (mode_control & VgaAttributeController::eight_bit_colour) {
            kind_ = Kind::colours_256;
            width_ = 320;
            height_ = 200;
            lines_ = &vga.line_scan_256();
        } else {
            const ShownColours shown = shown_colours(vga.dac());
            kind_ = Kind::colours_16;
            width_ = 640;
            height_ = 480;
            // Colour plane enable, then the palette registers pick the DAC entry.
            const std::uint8_t plane_enable = vga.attr_.reg(VgaAttributeController::colour_plane_enable) & 0x0F;
            for (int c = 0; c < 16; ++c)
                colour_[c] = shown[vga.attr_.reg(static_cast<std::uint8_t>(c & plane_enable)) & 0x3F];
        }
    }
    int width() const { return width_; }
    int height() const { return height_; }

    // Rows [first, first + count) into rgb, width * 3 bytes a row.
    void rows(int first, int count, std::uint8_t* rgb) const {
        switch (kind_) {
        case Kind::colours_256: return rows_256(first, count, rgb);
        case Kind::colours_16: return rows_16(first, count, rgb);
        case Kind::text: return rows_text(first, count, rgb);
        }
    }

private:
    enum class Kind { colours_256, colours_16, text };

    void rows_256(int first, int count, std::uint8_t* rgb) const {
        const std::uint8_t* const planes[4] = {vga_.planes_[0].data(), vga_.planes_[1].data(), vga_.planes_[2].data(),
                                               vga_.planes_[3].data()};
        const std::uint32_t pitch = vga_.crtc_.pitch();
        lines_->lines(planes, start_ + pitch * static_cast<std::uint32_t>(first), pitch, count, rgb);
    }

    void rows_16(int first, int count, std::uint8_t* d) const {
        const std::uint32_t pitch = vga_.crtc_.pitch();
        const auto& planes = vga_.planes_;
        for (int y = first; y < first + count; ++y) {
            const std::uint32_t line = start_ + pitch * static_cast<std::uint32_t>(y);
            for (int x = 0; x < width_; x += 8) {
                const std::uint32_t a = (line + static_cast<std::uint32_t>(x / 8)) & 0xFFFF;
                const unsigned b0 = planes[0][a], b1 = planes[1][a], b2 = planes[2][a], b3 = planes[3][a];
                const auto at = [&](int bit) {
                    return colour_[((b0 >> bit) & 1) | ((b1 >> bit) & 1) << 1 | ((b2 >> bit) & 1) << 2 |
                                   ((b3 >> bit) & 1) << 3];
                };
                store_4_pixels(d, at(7), at(6), at(5), at(4));
                store_4_pixels(d + 12, at(3), at(2), at(1), at(0));
                d += 24;
            }
        }
    }

    void rows_text(int first, int count, std::uint8_t* d) const {
        const int cursor_first = vga_.crtc_.reg(VgaCrtc::cursor_start) & 0x1F,
                  cursor_last = vga_.crtc_.reg(VgaCrtc::cursor_end) & 0x1F;
        const std::uint16_t cursor = vga_.crtc_.cursor_location();
        const std::uint16_t pitch = static_cast<std::uint16_t>(vga_.crtc_.pitch());
        const std::uint8_t* const text = vga_.text_.data();
        for (int y = first; y < first + count; ++y) {
            const int row = y / glyph_rows, glyph_row = y % glyph_rows;
            const bool cursor_row = cursor_shown_ && glyph_row >= cursor_first && glyph_row <= cursor_last;
            const std::uint16_t line = static_cast<std::uint16_t>(start_ + row * pitch);
            for (int column = 0; column < text_columns; ++column) {
                const std::uint16_t cell = static_cast<std::uint16_t>(line + column);
                const std::uint32_t at = (std::uint32_t{cell} * 2) & (text_size - 1);
                const std::uint8_t ch = text[at], attribute = text[at + 1];
                int fg = attribute & 0x0F;
                int bg = blink_enabled_ ? (attribute >> 4) & 0x07 : attribute >> 4;
                if (blink_enabled_ && (attribute & 0x80) && blink_hidden_) fg = bg;
                const std::uint32_t f = colour_[fg], b = colour_[bg];
                std::uint8_t bits = code_page_437_font[ch][static_cast<std::size_t>(glyph_row)];
                if (cursor_row && cell == cursor) bits = 0xFF;
                for (int half = 0; half < 2; ++half, d += 12, bits = static_cast<std::uint8_t>(bits << 4)) {
                    const std::uint32_t c0 = bits & 0x80 ? f : b, c1 = bits & 0x40 ? f : b;
                    const std::uint32_t c2 = bits & 0x20 ? f : b, c3 = bits & 0x10 ? f : b;
                    store_4_pixels(d, c0, c1, c2, c3);
                }
            }
        }
    }

    const Vga& vga_;
    std::uint16_t start_;
    Kind kind_ = Kind::text;
    int width_ = 0, height_ = 0;
    const LineScan256* lines_ = nullptr;  // 256 colours
    std::uint32_t colour_[16] = {};       // 16 colours and text: the attribute palette's colours
    bool blink_enabled_ = false, blink_hidden_ = false, cursor_shown_ = false;  // text
};

const LineScan256& Vga::line_scan_256() const {
    if (!line_scan_ || line_scan_version_ != dac_version_) {
        line_scan_ = std::make_unique<LineScan256>(shown_colours(dac()));
        line_scan_version_ = dac_version_;
    }
    return *line_scan_;
}

void Vga::scan_out(std::uint16_t start, Picture& out) const {
    const FrameScan scan(*this, start);
    out.width = scan.width();
    out.height = scan.height();
    out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    scan.rows(0, out.height, out.rgb.data());
}

void Vga::scan_out_bands(std::uint16_t start, PictureBands& to) const {
    // A band small enough to stay in the first-level cache beside what the
    // scan reads: 8 rows of 320 pixels, 4 of 640.
    constexpr std::size_t band_bytes = 8 * 320 * 3;
    alignas(64) std::uint8_t band[band_bytes];
    const FrameScan scan(*this, start);
    const int rows = static_cast<int>(band_bytes / (static_cast<std::size_t>(scan.width()) * 3));
    for (int y = 0; y < scan.height(); y += rows) {
        const int n = std::min(rows, scan.height() - y);
        scan.rows(y, n, band);
        to.band(band, scan.width(), n);
    }
}

bool Vga::scan_out_crc(std::uint16_t start, std::uint32_t& crc) const {
    const std::uint8_t mode_control = attr_.reg(VgaAttributeController::mode_control);
    if (!(mode_control & VgaAttributeController::graphics_mode) ||
        !(mode_control & VgaAttributeController::eight_bit_colour))
        return false;
    const std::uint8_t* const planes[4] = {planes_[0].data(), planes_[1].data(), planes_[2].data(), planes_[3].data()};
    return line_scan_256().crc_of_lines(planes, start, crtc_.pitch(), 200, crc);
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

}  // namespace pc
