/*
 * Paints an inspected frame into RGB pictures: one plane of video memory with the displayed part
 * outlined, or the beam's sweep with port accesses and interrupts marked. Both start from blank()
 * and draw through put(), which does the clipping, so the drawing loops may step over an edge.
 * Later drawing covers earlier, so the order of the loops decides what stays visible.
 */
#include "host/core/probe_pictures.h"

#include <algorithm>
#include <cmath>

#include "pc/vga_crtc.h"

namespace host {

namespace {

void put(pc::Picture& p, int x, int y, std::uint32_t rgb) {
    // Outlines and marks near a border reach outside the picture; without this test they would
    // write outside the buffer.
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
    // Three bytes a pixel, red first. The cast comes before the multiplication so that the offset
    // is computed in size_t, not int.
    std::uint8_t* d = p.rgb.data() + (static_cast<std::size_t>(y) * p.width + x) * 3;
    d[0] = static_cast<std::uint8_t>(rgb >> 16);
    d[1] = static_cast<std::uint8_t>(rgb >> 8);
    d[2] = static_cast<std::uint8_t>(rgb);
}

pc::Picture blank(int width, int height, std::uint32_t rgb) {
    pc::Picture p;
    p.width = width;
    p.height = height;
    p.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) put(p, x, y, rgb);
    return p;
}

}  // namespace

pc::Picture plane_picture(const FrameInspection& f, int plane) {
    const std::uint32_t pitch = f.on_screen.pitch != 0 ? f.on_screen.pitch : 80;
    // Rounded up, so a last row that the plane fills only in part still gets its place; the rest
    // of it stays black.
    const int rows = static_cast<int>((pc::Vga::plane_size + pitch - 1) / pitch);
    const int width = static_cast<int>(pitch) * 4 + 2, height = rows + 2;
    pc::Picture p = blank(width, height, 0x000000);
    const std::vector<std::uint8_t>& bytes = f.planes[static_cast<std::size_t>(plane)];
    for (std::uint32_t a = 0; a < pc::Vga::plane_size; ++a) {
        const DacEntry& e = f.dac[bytes[a]];
        const std::uint32_t rgb = std::uint32_t{e.eight[0]} << 16 | std::uint32_t{e.eight[1]} << 8 | e.eight[2];
        const int x = 1 + static_cast<int>(a % pitch) * 4, y = 1 + static_cast<int>(a / pitch);
        for (int k = 0; k < 4; ++k) put(p, x + k, y, rgb);
    }
    // The outline, one pixel outside each line on screen: white, then black
    // outside that where there is room, so it shows over any picture.
    const OnScreen& s = f.on_screen;
    for (int line = 0; line < s.lines; ++line) {
        const std::uint32_t first = (s.start + s.pitch * static_cast<std::uint32_t>(line)) & 0xFFFF;
        // No 1 is added to x0, unlike the pixels above, so it falls one pixel left of the line's
        // first byte. With start 0 and 80 bytes a line, x0 is 0 and x1 is 321, the two margin
        // columns of a picture 322 wide.
        const int x0 = static_cast<int>(first % pitch) * 4, y = 1 + static_cast<int>(first / pitch);
        const int x1 = x0 + static_cast<int>(s.bytes_per_line) * 4 + 1;
        put(p, x0, y, 0xFFFFFF);
        put(p, x1, y, 0xFFFFFF);
        if (line == 0 || line == s.lines - 1) {
            const int edge = line == 0 ? y - 1 : y + 1;
            for (int x = x0; x <= x1; ++x) put(p, x, edge, 0xFFFFFF);
        }
    }
    return p;
}

// Names must match exactly; an unknown one gets white. beam_legend() in probe_views.cpp lists the
// same strings, so a renamed or added unit has to change in both places.
std::uint32_t unit_colour(const std::string& unit) {
    if (unit == "DAC") return 0xFF40FF;
    if (unit == "CRTC") return 0x40FF40;
    if (unit == "Sequencer") return 0x40C0FF;
    if (unit == "Graphics Controller") return 0xFFC040;
    if (unit == "Attribute Controller") return 0xFF8080;
    if (unit == "Miscellaneous Output") return 0xC0C0C0;
    if (unit == "Input Status #1") return 0x8080FF;
    if (unit == "PIC") return 0xFFFF40;
    if (unit == "PIT") return 0x40FFFF;
    if (unit == "Keyboard Controller") return 0xFF8020;
    return 0xFFFFFF;
}

pc::Picture beam_diagram(const FrameInspection& f) {
    using C = pc::VgaCrtc;
    pc::Picture p = blank(C::dots_per_line, C::lines_per_frame, 0x101010);
    for (int y = 0; y < C::lines_per_frame; ++y)
        for (int x = 0; x < C::dots_per_line; ++x) {
            // The retrace test comes first; dots in neither area keep the darker background from
            // blank().
            if (y >= C::retrace_first_line && y <= C::retrace_last_line) put(p, x, y, 0x601818);
            else if (y < C::visible_lines && x < C::visible_dots) put(p, x, y, 0x303030);
        }
    const double dots_per_us = static_cast<double>(C::dot_clock_hz) / 1e6;
    const auto dot_at = [&](const pc::BeamPlace& b) { return std::int64_t{b.line} * C::dots_per_line + b.dot; };
    for (const InspectedAccess& a : f.accesses) {
        const std::uint32_t colour = unit_colour(a.unit);
        if (a.poll && a.reads > 1) {
            // The path the beam swept while the loop read, dimmed.
            const std::uint32_t faint = (colour >> 2) & 0x3F3F3F;
            const std::int64_t from = dot_at(a.beam);
            const std::int64_t length = static_cast<std::int64_t>(std::llround((a.until_us - a.us) * dots_per_us));
            const std::int64_t total = std::int64_t{C::dots_per_line} * C::lines_per_frame;
            // A poll longer than a frame is cut to one sweep, as more would repaint the same dots.
            // The modulo carries a path past the last line on to the top.
            for (std::int64_t d = 0; d <= std::min(length, total); ++d) {
                const std::int64_t at = (from + d) % total;
                put(p, static_cast<int>(at % C::dots_per_line), static_cast<int>(at / C::dots_per_line), faint);
            }
        }
        // Three by three pixels, drawn after the path so that the poll's start stands out on it.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) put(p, a.beam.dot + dx, a.beam.line + dy, colour);
    }
    // Drawn last, so no access covers a tick.
    for (const InspectedInterrupt& i : f.interrupts)
        for (int dy = -4; dy <= 4; ++dy) put(p, i.beam.dot, i.beam.line + dy, 0xFFFFFF);
    return p;
}

}  // namespace host
