/*
 * Turns text art into arrays of one byte per pixel, stored row by row. Both readers load the whole
 * file as lines and check them against the sizes in the header. The first mismatch ends the
 * program through fail, so callers get no error value to test.
 */
#include "art.h"

#include <cctype>

#include "embed.h"

namespace invite_assets {

std::vector<std::uint8_t> read_logo(const std::string& path) {
    const auto lines = split_lines(read_text(path));
    // The count is exact, so comments or blank lines aren't allowed here; a final newline adds no
    // line.
    if (lines.size() != logo_height)
        fail(path + ": " + std::to_string(lines.size()) + " rows, not " + std::to_string(logo_height));
    std::vector<std::uint8_t> logo;
    for (std::size_t y = 0; y < lines.size(); ++y) {
        const std::string& row = lines[y];
        const std::string at = path + ":" + std::to_string(y + 1) + ": ";
        if (row.size() != logo_width)
            fail(at + std::to_string(row.size()) + " characters, not " + std::to_string(logo_width));
        for (std::size_t x = 0; x < row.size(); ++x) {
            if (row[x] != '#' && row[x] != '.')
                fail(at + "column " + std::to_string(x + 1) + ": '" + row[x] + "' is neither '#' nor '.'");
            logo.push_back(row[x] == '#' ? 1 : 0);
        }
    }
    return logo;
}

namespace {

// Gives a level from 0 to 7, or -1 for other characters so that the caller can report where they
// stand.
int pixel_value(char c) {
    if (c == '.') return 0;
    if (c == '#') return 7;
    if (c >= '1' && c <= '7') return c - '0';
    return -1;
}

// The cast matters because isxdigit is undefined for negative char values.
bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::vector<std::uint8_t> read_page_font(const std::string& path) {
    const auto lines = split_lines(read_text(path));
    const int glyph_bytes = glyph_rows * glyph_columns;
    // Codes that the file leaves out keep these zeros and so become empty glyphs.
    std::vector<std::uint8_t> font(glyph_count * glyph_bytes, 0);
    std::vector<bool> seen(glyph_count, false);
    const auto at = [&](std::size_t k) { return path + ":" + std::to_string(k + 1) + ": "; };
    std::size_t n = 0;
    while (n < lines.size()) {
        const std::string& header = lines[n];
        // Skipped only between glyphs: inside one, such a line is taken as a pixel row.
        if (header.empty() || header.rfind("//", 0) == 0) {
            ++n;
            continue;
        }
        // The length test comes first so that the indexing stays in range. "0x41" and "0x41 A"
        // pass, "0x412" doesn't.
        if (header.size() < 4 || header.rfind("0x", 0) != 0 || !is_hex(header[2]) || !is_hex(header[3]) ||
            (header.size() > 4 && header[4] != ' '))
            fail(at(n) + "expected a glyph header \"0xNN name\"");
        const std::string code_text = header.substr(0, 4);
        const int code = std::stoi(header.substr(2, 2), nullptr, 16);
        // Two hex digits reach 255 at most, so only 0xFF stops here, before it could index past
        // `seen`.
        if (code >= glyph_count) fail(at(n) + "code 0xFF has no glyph");
        if (seen[code]) fail(at(n) + "second glyph for code " + code_text);
        seen[code] = true;
        for (int r = 0; r < glyph_rows; ++r) {
            const std::size_t k = n + 1 + r;
            if (k >= lines.size()) fail(at(k) + "glyph " + code_text + " has fewer than 12 rows");
            const std::string& row = lines[k];
            if (row.size() != glyph_columns)
                fail(at(k) + "glyph " + code_text + ": row of " + std::to_string(row.size()) + " characters, not 8");
            for (int x = 0; x < glyph_columns; ++x) {
                const int v = pixel_value(row[x]);
                if (v < 0) fail(at(k) + "glyph " + code_text + ": pixel '" + row[x] + "' is not one of .#1234567");
                // Code 0x41, row 2, column 3 lands at 65 * 96 + 2 * 8 + 3 = 6259.
                font[code * glyph_bytes + r * glyph_columns + x] = static_cast<std::uint8_t>(v);
            }
        }
        n += 1 + glyph_rows;
    }
    return font;
}

}  // namespace invite_assets
