// The big font: 61 glyphs of 12x12 intensities for the codes 21h..5Dh,
// shaded here from the letter shapes in the text art.
#include <array>
#include <map>

#include "generator.h"

namespace advert_gen {

namespace {

constexpr int size = 12;
constexpr int first_code = 0x21, last_code = 0x5D;
// These four codes take no art and are stored as zeros, so that a glyph's place in the font stays
// code - 21h.
bool is_empty_code(int code) { return code == 0x23 || code == 0x26 || code == 0x2A || code == 0x40; }

using Shape = std::array<std::array<bool, size>, size>;

// Bright top and left edges (14), a face that darkens from 13 at the top to
// 8 at the bottom, bottom and right edges three levels darker, and a faint
// shadow (2) one pixel down and to the right of the shape.
std::array<std::uint8_t, size * size> shade(const Shape& s) {
    // Pixels outside the cell count as unset, so a set pixel in column 0 or row 0 is lit like one
    // beside a gap.
    auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < size && y < size && s[y][x]; };
    std::array<std::uint8_t, size * size> g{};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int v = 0;
            if (in(x, y)) {
                const bool lit = !in(x - 1, y) || !in(x, y - 1);
                const bool dark = !in(x + 1, y) || !in(x, y + 1);
                // The division lowers the face by one every two rows: 13 in rows 0 and 1, down to
                // 8 in row 10, the lowest row that art may use. A dark edge there becomes 5. A
                // pixel with both a lit and a dark side, as in a one-pixel stroke, keeps the plain
                // face value.
                v = 13 - y / 2;
                if (lit && !dark) v = 14;
                else if (dark && !lit) v -= 3;
            } else if (in(x - 1, y - 1)) {
                v = 2;
            }
            g[y * size + x] = static_cast<std::uint8_t>(v);
        }
    }
    return g;
}

}  // namespace

std::vector<std::uint8_t> big_font(const std::filesystem::path& file) {
    std::map<int, Shape> shapes;
    int code = -1, row = 0;
    const auto lines = read_lines(file);
    // Checks the glyph that has just ended, so it runs at each new header and once after the last
    // line. A code of -1 means that no glyph has begun, and nothing is checked.
    auto finish = [&](int line) {
        if (code >= 0 && row != size)
            fail(file, line,
                 "glyph '" + std::string(1, static_cast<char>(code)) + "' has " + std::to_string(row) +
                     " rows, a glyph has " + std::to_string(size));
    };
    for (const SourceLine& line : lines) {
        const std::string& t = line.text;
        // An art row that starts with '#' is not taken for a comment, because a comment's '#'
        // stands alone or has a space after it. Blank lines may stand even inside a glyph.
        if (is_comment(t) || t.empty()) continue;
        if (t.rfind("glyph ", 0) == 0) {
            finish(line.number);
            if (t.size() != 7) fail(file, line.number, "a glyph header is \"glyph\", a space and one character");
            code = static_cast<unsigned char>(t[6]);
            if (code < first_code || code > last_code)
                fail(file, line.number, "the big font has glyphs for the codes 21h..5Dh only");
            if (is_empty_code(code))
                fail(file, line.number, "'" + std::string(1, t[6]) + "' has the empty glyph and takes no art");
            if (shapes.count(code)) fail(file, line.number, "a second glyph for '" + std::string(1, t[6]) + "'");
            shapes[code] = {};
            row = 0;
            continue;
        }
        if (code < 0) fail(file, line.number, "art before the first \"glyph\" header");
        // Tested before the row is stored, since `row` indexes the 12-row shape below.
        if (row >= size) fail(file, line.number, "more than " + std::to_string(size) + " rows in a glyph");
        if (static_cast<int>(t.size()) != size)
            fail(file, line.number, "a glyph row is " + std::to_string(size) + " characters of '.' and '#'");
        for (int x = 0; x < size; ++x) {
            if (t[x] != '.' && t[x] != '#')
                fail(file, line.number, "column " + std::to_string(x + 1) + ": use '.' and '#' only");
            const bool on = t[x] == '#';
            // The shadow falls one pixel down and right: keep it in the cell.
            if (on && (x == size - 1 || row == size - 1))
                fail(file, line.number,
                     "column " + std::to_string(x + 1) +
                         ": keep the last column and row empty (the shadow falls there)");
            shapes[code][row][x] = on;
        }
        ++row;
    }
    // No header follows the last glyph, so its row count is checked here.
    finish(lines.empty() ? 1 : lines.back().number);

    // The font is laid out in code order, 144 bytes a glyph: 61 glyphs make 8784 bytes.
    std::vector<std::uint8_t> font;
    for (int c = first_code; c <= last_code; ++c) {
        if (is_empty_code(c)) {
            font.insert(font.end(), size * size, 0);
            continue;
        }
        const auto it = shapes.find(c);
        // The 57 codes that take art must all have a shape, or the generator stops here.
        if (it == shapes.end())
            fail(file, lines.empty() ? 1 : lines.back().number,
                 "no glyph for '" + std::string(1, static_cast<char>(c)) + "'");
        const auto g = shade(it->second);
        font.insert(font.end(), g.begin(), g.end());
    }
    return font;
}

}  // namespace advert_gen
