// The closing screen: rows of coloured text described in a small readable
// form, crunched into the advert's text-screen stream:
//   00h..0Fh foreground, 10h..17h background, 18h new line,
//   19h n: n + 1 spaces, 1Ah n c: n + 1 copies of c, 20h..FFh a character.
#include <cstdlib>
#include <map>

#include "generator.h"

namespace advert_gen {

namespace {

constexpr int screen_columns = 80;

struct Cell {
    std::uint8_t character = 0x20;
    std::uint8_t attribute = 0;
};

// The values are the attribute's colour numbers. A foreground may take all sixteen, a background
// the first eight.
const std::map<std::string, int>& colour_names() {
    static const std::map<std::string, int> names = {
        {"black", 0},     {"blue", 1},          {"green", 2},       {"cyan", 3},
        {"red", 4},       {"magenta", 5},       {"brown", 6},       {"grey", 7},
        {"darkgrey", 8},  {"lightblue", 9},     {"lightgreen", 10}, {"lightcyan", 11},
        {"lightred", 12}, {"lightmagenta", 13}, {"yellow", 14},     {"white", 15}};
    return names;
}

// "{FG}" or "{FG on BG}": the new attribute.
std::uint8_t parse_colour(const std::filesystem::path& file, int line, const std::string& what,
                          std::uint8_t attribute) {
    // Without " on " the whole text is the foreground and `bg` stays empty, which leaves the
    // background as it was.
    std::string fg = what, bg;
    if (const std::size_t on = what.find(" on "); on != std::string::npos) {
        fg = what.substr(0, on);
        bg = what.substr(on + 4);
    }
    const auto& names = colour_names();
    const auto f = names.find(fg);
    if (f == names.end()) fail(file, line, "unknown colour \"" + fg + "\"");
    // Replaces the low four bits only: yellow over attribute 17h gives 1Eh.
    attribute = static_cast<std::uint8_t>((attribute & 0xF0) | f->second);
    if (!bg.empty()) {
        const auto b = names.find(bg);
        if (b == names.end() || b->second > 7) fail(file, line, "\"" + bg + "\" is no background colour (black..grey)");
        // Replaces bits 4 to 6 and keeps the foreground and bit 7: "white on blue" from attribute
        // 0 gives 0Fh, then 1Fh.
        attribute = static_cast<std::uint8_t>((attribute & 0x8F) | (b->second << 4));
    }
    return attribute;
}

// "[XX]" or "[XX*N]": N cells of character XX.
void parse_character(const std::filesystem::path& file, int line, const std::string& what, std::uint8_t attribute,
                     std::vector<Cell>& row) {
    // With no star, `star` is npos and the substr below takes the whole text as the hex code.
    const std::size_t star = what.find('*');
    const std::string hex = what.substr(0, star);
    char* end = nullptr;
    const long code = std::strtol(hex.c_str(), &end, 16);
    // Codes under 20h are refused because the stream uses those bytes as commands. A character
    // left over after the number fails as well.
    if (hex.empty() || *end != '\0' || code < 0x20 || code > 0xFF)
        fail(file, line, "[" + what + "]: a character is a hex code from 20 to FF");
    long count = 1;
    if (star != std::string::npos) {
        const std::string n = what.substr(star + 1);
        count = std::strtol(n.c_str(), &end, 10);
        if (n.empty() || *end != '\0' || count < 1)
            fail(file, line, "[" + what + "]: a count is a whole number from 1");
    }
    for (long i = 0; i < count; ++i) row.push_back({static_cast<std::uint8_t>(code), attribute});
}

// The stream for one row, given the attribute the decoder holds before it.
void crunch_row(const std::vector<Cell>& row, std::uint8_t& attribute, std::vector<std::uint8_t>& out) {
    for (std::size_t i = 0; i < row.size();) {
        const Cell c = row[i];
        // Foreground and background are compared apart, as each has its own byte: going from 07h
        // to 1Eh writes 0Eh and 11h, from 07h to 0Eh only 0Eh.
        if ((c.attribute & 0x0F) != (attribute & 0x0F)) out.push_back(c.attribute & 0x0F);
        if ((c.attribute & 0x70) != (attribute & 0x70))
            out.push_back(static_cast<std::uint8_t>(0x10 | ((c.attribute >> 4) & 7)));
        attribute = c.attribute;
        std::size_t n = 1;
        // A run ends at a change of character or attribute, or at 256 cells, because the count is
        // stored as n - 1 in one byte.
        while (i + n < row.size() && n < 256 && row[i + n].character == c.character &&
               row[i + n].attribute == c.attribute)
            ++n;
        // Runs are packed only when that is shorter. A run of spaces takes two bytes and pays from
        // three cells; other runs take three bytes and pay from four, so "AAA" stays as it is.
        if (c.character == 0x20 && n >= 3) {
            out.insert(out.end(), {0x19, static_cast<std::uint8_t>(n - 1)});
        } else if (n >= 4) {
            out.insert(out.end(), {0x1A, static_cast<std::uint8_t>(n - 1), c.character});
        } else {
            out.insert(out.end(), n, c.character);
        }
        i += n;
    }
}

}  // namespace

std::vector<std::uint8_t> closing_screen(const std::filesystem::path& file) {
    std::vector<std::uint8_t> out;
    std::uint8_t decoder_attribute = 0;  // the decoder starts at attribute 0
    // The colour set by the source text, kept from row to row. It runs ahead of
    // `decoder_attribute`, which moves only when a cell is written, so a colour tag with no cell
    // after it adds no bytes.
    std::uint8_t attribute = 0;
    int rows = 0, last_line = 0;
    bool ended = false;
    for (const SourceLine& line : read_lines(file)) {
        const std::string& t = line.text;
        last_line = line.number;
        if (is_comment(t) || t.empty()) continue;
        if (ended) fail(file, line.number, "nothing may follow \"end\"");
        if (t.rfind("end ", 0) == 0) {
            char* end = nullptr;
            const long n = std::strtol(t.c_str() + 4, &end, 10);
            if (*end != '\0' || n < 0 || n > 255)
                fail(file, line.number, "\"end N\" takes a count of new lines, 0..255");
            // These new lines come after the last row, which has none of its own.
            out.insert(out.end(), static_cast<std::size_t>(n), 0x18);
            ended = true;
            continue;
        }
        // The row is gathered as cells before it is crunched, so equal neighbours join into one
        // run however they were written: "A[41*3]" becomes a single run of four.
        std::vector<Cell> row;
        for (std::size_t i = 0; i < t.size();) {
            if (t[i] == '{' || t[i] == '[') {
                const char close = t[i] == '{' ? '}' : ']';
                const std::size_t j = t.find(close, i);
                if (j == std::string::npos) fail(file, line.number, std::string("no closing '") + close + "'");
                const std::string what = t.substr(i + 1, j - i - 1);
                if (t[i] == '{') attribute = parse_colour(file, line.number, what, attribute);
                else parse_character(file, line.number, what, attribute, row);
                i = j + 1;
                continue;
            }
            const unsigned char c = static_cast<unsigned char>(t[i]);
            if (c < 0x20 || c > 0x7E)
                fail(file, line.number, "column " + std::to_string(i + 1) + ": write characters outside ASCII as [XX]");
            row.push_back({c, attribute});
            ++i;
        }
        // Counted in cells and not in source characters, since a tag may stand for none or for
        // many. A row of exactly 80 passes.
        if (static_cast<int>(row.size()) > screen_columns)
            fail(file, line.number,
                 "the row is " + std::to_string(row.size()) + " cells, the screen " + std::to_string(screen_columns));
        // The new line goes in front of every row but the first, so it separates rows and does not
        // end the last one.
        if (rows++ > 0) out.push_back(0x18);
        crunch_row(row, decoder_attribute, out);
    }
    if (out.empty()) fail(file, last_line, "the closing screen is empty");
    return out;
}

}  // namespace advert_gen
