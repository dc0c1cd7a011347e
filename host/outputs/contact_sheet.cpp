/*
 * Collects small pictures of a run and lays them out as one captioned PNG grid. frame() decides
 * which frames become cells and keeps them in memory; finish() passes them to
 * draw_contact_sheet(), which paints 32-bit pixels with the overlay's drawing routines and then
 * unpacks them to RGB for the PNG writer. Nothing is drawn before finish().
 */
#include "host/outputs/contact_sheet.h"

#include <algorithm>
#include <cstdio>

#include "host/outputs/output_file.h"
#include "host/outputs/overlay_drawing.h"
#include "host/outputs/png_writer.h"
#include "pc/vga_font.h"

namespace host {

// Cuts to tenths and does not round: 83,456,789 us is 834 tenths, shown as "1:23.4". Past the hour
// the minutes get two digits, so 3,725,600,000 us gives "1:02:05.6".
std::string sheet_time(std::uint64_t time_us) {
    const std::uint64_t tenths = time_us / 100'000;
    const std::uint64_t seconds = tenths / 10, minutes = seconds / 60, hours = minutes / 60;
    char text[40];
    if (hours > 0)
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu.%llu", static_cast<unsigned long long>(hours),
                      static_cast<unsigned long long>(minutes % 60), static_cast<unsigned long long>(seconds % 60),
                      static_cast<unsigned long long>(tenths % 10));
    else
        std::snprintf(text, sizeof text, "%llu:%02llu.%llu", static_cast<unsigned long long>(minutes),
                      static_cast<unsigned long long>(seconds % 60), static_cast<unsigned long long>(tenths % 10));
    return text;
}

pc::Picture draw_contact_sheet(const std::vector<ContactSheetCell>& cells) {
    using L = ContactSheetLayout;
    const int count = static_cast<int>(cells.size());
    // Fewer cells than a full row make a narrower sheet; the lower bound of 1 keeps the division
    // below valid for no cells. Six cells give 4 columns and (6 + 3) / 4 = 2 rows, a sheet of
    // 1320x544.
    const int columns = std::max(1, std::min(L::columns, count));
    const int rows = (count + columns - 1) / columns;
    const int pitch_x = L::cell_width + L::margin, pitch_y = L::cell_height + L::caption + L::margin;
    OverlayTarget sheet;
    sheet.width = L::margin + columns * pitch_x;
    sheet.height = L::margin + std::max(1, rows) * pitch_y;
    sheet.stride = sheet.width;
    std::vector<std::uint32_t> pixels(std::size_t(sheet.width) * std::size_t(sheet.height));
    sheet.pixels = pixels.data();
    fill_box(sheet, 0, 0, sheet.width, sheet.height, sheet.colour(24, 24, 28));
    const int text_top = (L::caption - pc::glyph_rows) / 2;
    for (int i = 0; i < count; ++i) {
        const ContactSheetCell& cell = cells[static_cast<std::size_t>(i)];
        const int left = L::margin + (i % columns) * pitch_x, top = L::margin + (i / columns) * pitch_y;
        for (int y = 0; y < L::cell_height; ++y) {
            // Rows are stepped at the layout's width, not the picture's own, so each cell's
            // picture has to be exactly cell_width x cell_height.
            const std::uint8_t* p = cell.picture.rgb.data() + std::size_t(y) * L::cell_width * 3;
            std::uint32_t* d = pixels.data() + std::size_t(top + y) * std::size_t(sheet.width) + std::size_t(left);
            for (int x = 0; x < L::cell_width; ++x, p += 3) d[x] = sheet.colour(p[0], p[1], p[2]);
        }
        std::string caption = sheet_time(cell.time_us);
        if (!cell.chapter.empty()) caption += "  " + overlay_ascii(cell.chapter);
        // Cut to the glyphs that fit the cell's width, or a long chapter name would run into the
        // next caption.
        caption.resize(std::min<std::size_t>(caption.size(), L::cell_width / overlay_glyph_width));
        draw_text(sheet, caption, left, top + L::cell_height + text_top, 1, sheet.colour(220, 220, 220));
    }
    pc::Picture out;
    out.width = sheet.width;
    out.height = sheet.height;
    std::vector<std::uint8_t> rgb(pixels.size() * 3);
    std::uint8_t* d = rgb.data();
    // Takes red from bits 16 to 23, green from 8 to 15 and blue from the lowest eight, which has
    // to match how colour() packs them.
    for (const std::uint32_t p : pixels) {
        d[0] = static_cast<std::uint8_t>(p >> 16);
        d[1] = static_cast<std::uint8_t>(p >> 8);
        d[2] = static_cast<std::uint8_t>(p);
        d += 3;
    }
    out.rgb = std::move(rgb);
    return out;
}

ContactSheetOutput::ContactSheetOutput(std::filesystem::path file, std::uint64_t every_us, const Chapters& chapters)
    : file_(std::move(file)), every_us_(every_us), chapters_(chapters) {
    check_output_path(file_);  // found out now rather than at the end
}

// Keeps the first frame, a frame whose chapter name changed to a non-empty one, and the first
// frame at or after each step. A name that goes empty adds no cell but is remembered, so the same
// chapter coming back counts as new.
void ContactSheetOutput::frame(const ShownFrame& f) {
    std::string name = chapters_.current();
    const bool new_chapter = !name.empty() && chapter_ && name != *chapter_;
    const bool first = !chapter_;
    chapter_ = name;
    const std::uint64_t t = f.info.time_us;
    if (!first && !new_chapter && t < next_us_) return;
    // Moves to the next multiple of the step, which must not be zero: with 10 s steps, a frame at
    // 23.4 s sets 30 s. Steps jumped over get no cells of their own, and a chapter's cell before
    // the step leaves the schedule alone.
    if (t >= next_us_) next_us_ = (t / every_us_ + 1) * every_us_;
    cells_.push_back({scaler_.picture(f), t, std::move(name)});
}

void ContactSheetOutput::finish() {
    // A run without frames is no error: the reason goes into note() and no file is written.
    if (cells_.empty()) {
        note_ = file_.string() + ": not written, the run ended before its first frame";
        return;
    }
    write_png(file_, draw_contact_sheet(cells_));
}

}  // namespace host
