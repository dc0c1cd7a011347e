/*
 * Lays out and paints the inspector's picture of one frame, and turns a mouse position back into a
 * tab or a palette entry. Drawing and hit tests take their positions from the same
 * InspectorLayout, so a click lands on what was painted there. The left column is filled downwards
 * (heading and tabs, palette, time, music), with a running y that each part moves on for the next.
 * The registers stand in further columns to its right, and the width is counted from the same list
 * of lines that is drawn.
 */
#include "host/sdl/probe_panel.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/core/probe_json.h"

namespace host {

namespace {

struct Line {
    std::string text;
    bool changed = false;
    bool heading = false;
};

// Formats as printf does, cut to the 159 characters that fit the buffer. The arguments pass
// through C varargs, so a std::string has to be given as its c_str().
std::string format(const char* f, auto... args) {
    char buf[160];
    std::snprintf(buf, sizeof buf, f, args...);
    return buf;
}

// The registers, a line each, under their units' names.
std::vector<Line> register_lines(const FrameInspection& in) {
    std::vector<Line> lines;
    for (const RegisterUnit& unit : in.registers) {
        lines.push_back({unit.name + " " + unit.ports, false, true});
        // Both row formats come to 29 characters (here 1 + 2 + 1 + 1 + 21 + 1 + 2), the length
        // draw_inspector cuts each line to; a wider pad would push the value out of sight.
        for (const InspectedRegister& r : unit.registers)
            lines.push_back(
                {format("%c%02Xh %-21.21s %02X", r.changed ? '*' : ' ', r.index, r.name.c_str(), r.value), r.changed});
        for (const DerivedValue& d : unit.derived)
            lines.push_back({format("%c %-20.20s %6u", d.changed ? '*' : ' ', d.name.c_str(), d.value), d.changed});
    }
    return lines;
}

// Rounds up: at 39 a column, 39 lines take one column and 40 take two.
int columns_of(std::size_t lines, int per_column) {
    return static_cast<int>((lines + static_cast<std::size_t>(per_column) - 1) / static_cast<std::size_t>(per_column));
}

// Shared by width() and draw_inspector, which must break the columns at the same line, or
// registers would be drawn beyond the counted width.
constexpr int lines_per_column = 39;

}  // namespace

int InspectorLayout::tab_w(InspectorView view) const {
    // The 8 * scale is the padding of both sides; the heading draws the name 4 * scale in.
    return static_cast<int>(view_name(view).size()) * overlay_glyph_width * scale + 8 * scale;
}

int InspectorLayout::tab_x(InspectorView view) const {
    // Adds up the tabs before this one, each with a gap of 4 * scale after it; tab_at finds
    // nothing in those gaps.
    int x = margin();
    for (const InspectorView v : inspector_views) {
        if (v == view) break;
        x += tab_w(v) + 4 * scale;
    }
    return x;
}

std::optional<InspectorView> InspectorLayout::tab_at(int x, int y) const {
    if (y < tabs_y() || y >= tabs_y() + tab_h()) return std::nullopt;
    for (const InspectorView v : inspector_views)
        if (x >= tab_x(v) && x < tab_x(v) + tab_w(v)) return v;
    return std::nullopt;
}

std::optional<int> InspectorLayout::entry_at(int x, int y) const {
    const int dx = x - palette_x(), dy = y - palette_y();
    // The negative side is ruled out before the division, which rounds towards zero and would put
    // -1 into the first column.
    if (dx < 0 || dy < 0 || dx >= 16 * swatch() || dy >= 16 * swatch()) return std::nullopt;
    // With swatches 10 wide, dx 35 and dy 21 give row 2, column 3: entry 35. The thin gap right of
    // and below a swatch counts as that swatch.
    return dy / swatch() * 16 + dx / swatch();
}

int InspectorLayout::width(const FrameInspection& inspection) const {
    const int registers = columns_of(register_lines(inspection).size(), lines_per_column);
    // The left column and the register columns, each followed by a margin, after the first margin:
    // 50 register lines make three columns in all.
    return margin() + (1 + registers) * (column_w() + margin());
}

void draw_inspector_heading(const OverlayTarget& t, const InspectorLayout& l, const FrameInspection& in,
                            InspectorView view) {
    const int s = l.scale;
    const std::uint32_t white = t.colour(0xFF, 0xFF, 0xFF), grey = t.colour(0xA0, 0xA0, 0xA0);
    const char* mode = in.info.mode == pc::FrameMode::graphics ? "" : "  text";
    draw_text(t,
              format("frame %llu  start %04Xh%s", static_cast<unsigned long long>(in.info.number), in.info.start, mode),
              l.margin(), l.margin(), s, white);
    // The chosen tab lighter, the others outlined.
    for (const InspectorView v : inspector_views) {
        const int x = l.tab_x(v), y = l.tabs_y(), w = l.tab_w(v), h = l.tab_h();
        if (v == view) {
            fill_box(t, x, y, w, h, t.colour(0x50, 0x60, 0x80));
        } else {
            // Four boxes, one scaled pixel thick, make the outline and leave the background inside
            // as it is.
            fill_box(t, x, y, w, s, t.colour(0x50, 0x50, 0x58));
            fill_box(t, x, y + h - s, w, s, t.colour(0x50, 0x50, 0x58));
            fill_box(t, x, y, s, h, t.colour(0x50, 0x50, 0x58));
            fill_box(t, x + w - s, y, s, h, t.colour(0x50, 0x50, 0x58));
        }
        draw_text(t, view_name(v), x + 4 * s, y + 2 * s, s, v == view ? white : grey);
    }
}

// The view only picks the highlighted tab; the rest is drawn alike for each. A chosen entry has to
// be 0 to 255, as entry_at gives it, because it indexes the palette unchecked.
void draw_inspector(const OverlayTarget& t, const InspectorLayout& l, const FrameInspection& in, InspectorView view,
                    std::optional<int> chosen) {
    const int s = l.scale;
    const std::uint32_t white = t.colour(0xFF, 0xFF, 0xFF), grey = t.colour(0xA0, 0xA0, 0xA0),
                        changed = t.colour(0xFF, 0xD0, 0x40), heading = t.colour(0x80, 0xC0, 0xFF);
    fill_box(t, 0, 0, t.width, t.height, t.colour(0x18, 0x18, 0x20));
    draw_inspector_heading(t, l, in, view);

    // The palette: changed entries carry a corner mark, the chosen one an outline.
    for (int i = 0; i < 256; ++i) {
        const DacEntry& e = in.dac[static_cast<std::size_t>(i)];
        const int x = l.palette_x() + i % 16 * l.swatch(), y = l.palette_y() + i / 16 * l.swatch();
        // One scaled pixel short of the cell, which leaves the gap that the chosen entry's outline
        // is drawn in.
        fill_box(t, x, y, l.swatch() - s, l.swatch() - s, t.colour(e.eight[0], e.eight[1], e.eight[2]));
        if (e.changed) {
            fill_box(t, x, y, 3 * s, 3 * s, white);
            // A black dot inside the white corner keeps the mark visible on a white entry as well
            // as on a dark one.
            fill_box(t, x + s, y + s, s, s, t.colour(0, 0, 0));
        }
    }
    int y = l.palette_y() + 16 * l.swatch() + 4 * s;
    const int x0 = l.margin();
    if (chosen) {
        const int x = l.palette_x() + *chosen % 16 * l.swatch(), sy = l.palette_y() + *chosen / 16 * l.swatch();
        const int w = l.swatch() - s;
        fill_box(t, x - s, sy - s, w + 2 * s, s, white);
        fill_box(t, x - s, sy + w, w + 2 * s, s, white);
        fill_box(t, x - s, sy, s, w, white);
        fill_box(t, x + w, sy, s, w, white);
        const DacEntry& e = in.dac[static_cast<std::size_t>(*chosen)];
        draw_text(t,
                  format("entry %3d  %02X %02X %02X  #%02X%02X%02X%s", *chosen, e.six[0], e.six[1], e.six[2],
                         e.eight[0], e.eight[1], e.eight[2], e.changed ? " *" : ""),
                  x0, y, s, e.changed ? changed : white);
    } else {
        draw_text(t, in.has_previous ? "click an entry; * changed" : "click an entry", x0, y, s, grey);
    }
    y += l.line() + 4 * s;

    // The frame's time: work, interrupts, polls, halts and the key wait, as shares of a bar.
    draw_text(t, "time", x0, y, s, heading);
    y += l.line();
    // Also keeps the shares below from dividing by zero.
    if (in.tapped && in.time.frame > 0) {
        const FrameTime& ft = in.time;
        const struct {
            double us;
            std::uint32_t colour;
            const char* name;
        } parts[] = {
            {ft.work, t.colour(0x40, 0xC0, 0x60), "work"},    {ft.interrupts, t.colour(0xE0, 0x80, 0x30), "irq"},
            {ft.polls, t.colour(0x50, 0x70, 0xE0), "poll"},   {ft.idle, t.colour(0x70, 0x70, 0x70), "idle"},
            {ft.key_wait, t.colour(0xC0, 0x50, 0xC0), "key"},
        };
        const int bar_w = l.column_w() - l.margin();
        int x = x0;
        double sum = 0;
        for (const auto& p : parts) {
            // The end of each part is rounded from the running sum, not its width, so that
            // rounding errors do not add up and no gap opens between parts. With a bar of 200 and
            // a frame of 14000 us, 7000 of work ends at 100 and 3500 of interrupts at 150. Time
            // that no part accounts for leaves the bar's end empty.
            const int to = x0 + static_cast<int>((sum + p.us) / ft.frame * bar_w + 0.5);
            fill_box(t, x, y, to - x, 8 * s, p.colour);
            sum += p.us;
            x = to;
        }
        y += 10 * s;
        draw_text(t, format("frame %.2f ms", ft.frame / 1000), x0, y, s, white);
        y += l.line();
        // Two figures to a row; the fifth stands alone in the last one, hence the inner bound.
        for (std::size_t i = 0; i < std::size(parts); i += 2) {
            std::string row;
            for (std::size_t j = i; j < std::min(i + 2, std::size(parts)); ++j)
                row += format("%-5s%6.2f ms   ", parts[j].name, parts[j].us / 1000);
            draw_text(t, row, x0, y, s, white);
            y += l.line();
        }
    } else {
        draw_text(t, "(from the next frame on)", x0, y, s, grey);
        y += l.line();
    }
    y += 4 * s;

    // The music, as the program's player says it.
    draw_text(t, "music", x0, y, s, heading);
    y += l.line();
    if (in.music) {
        const MusicState& m = *in.music;
        draw_text(t, format("order %d pattern %d row %d", m.order, m.pattern, m.row), x0, y, s, white);
        y += l.line();
        draw_text(t, format("speed %d tempo %d", m.speed, m.tempo), x0, y, s, white);
        y += l.line();
        // Stops at the first channel whose line would run into the bottom margin; the channels
        // after it are not shown.
        for (std::size_t c = 0; c < m.channels.size() && y + l.line() <= t.height - l.margin(); ++c) {
            const MusicChannel& ch = m.channels[c];
            const std::string note = ch.note < 0 ? "---" : note_name(ch.note);
            draw_text(t, format("%2zu %3s ins %2d vol %2d", c + 1, note.c_str(), ch.instrument, ch.volume), x0, y, s,
                      ch.note < 0 ? grey : white);
            y += l.line();
        }
    } else {
        draw_text(t, "(none playing)", x0, y, s, grey);
    }

    // The registers, in columns right of the first.
    const std::vector<Line> lines = register_lines(in);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int column = static_cast<int>(i) / lines_per_column + 1;
        const int x = l.margin() + column * (l.column_w() + l.margin());
        const int ly = l.view_y() + static_cast<int>(i) % lines_per_column * l.line();
        // Cuts long headings, and values wider than their field, before they reach the next
        // column.
        draw_text(t, std::string_view(lines[i].text).substr(0, 29), x, ly, s,
                  lines[i].heading   ? heading
                  : lines[i].changed ? changed
                                     : white);
    }
}

}  // namespace host
