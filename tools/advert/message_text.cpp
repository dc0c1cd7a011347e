// The message text: pages of four lines of exactly 26 big-font codes, from
// UTF-8 text with a page line between two bars.
#include "generator.h"

namespace advert_gen {

namespace {

constexpr int lines_per_page = 4;
constexpr int cells_per_line = 26;
// The three marks lie below 21h and so can't be mistaken for a glyph code. The blank, 40h, is one
// of the big font's empty glyphs.
constexpr std::uint8_t new_line = 0, end_of_page = 1, end_of_text = 2, blank = 0x40;

// The code of a character of a page line, or 0 when the big font cannot show it.
std::uint8_t code_of(unsigned char c) {
    // A space must be mapped before the range test, which would refuse 20h.
    if (c == ' ') return blank;
    if (c < 0x21 || c > 0x5D) return 0;
    if (c == '#' || c == '&' || c == '*' || c == '@') return 0;  // empty glyphs
    return c;
}

}  // namespace

std::vector<std::uint8_t> message_text(const std::filesystem::path& file) {
    // The last page in the list is the one being filled, so an empty one is there from the start.
    std::vector<std::vector<std::uint8_t>> pages(1);
    int line_in_page = 0, last_line = 0;
    auto where = [&](int column) {
        return "page " + std::to_string(pages.size()) + " line " + std::to_string(line_in_page + 1) + " column " +
               std::to_string(column);
    };
    for (const SourceLine& line : read_lines(file)) {
        const std::string& t = line.text;
        last_line = line.number;
        // Skipped before the blank-line test, so a comment inside a page does not end it.
        if (is_comment(t)) continue;
        if (t.empty()) {
            // Further blank lines, or blank lines before the first page, open no new page.
            if (line_in_page == 0) continue;
            if (line_in_page != lines_per_page)
                fail(file, line.number,
                     "page " + std::to_string(pages.size()) + " has " + std::to_string(line_in_page) +
                         " lines, a page has " + std::to_string(lines_per_page));
            pages.emplace_back();
            line_in_page = 0;
            continue;
        }
        if (line_in_page == lines_per_page)
            fail(file, line.number,
                 "page " + std::to_string(pages.size()) + " has more than " + std::to_string(lines_per_page) +
                     " lines (a blank line ends a page)");
        if (t.front() != '|') fail(file, line.number, where(0) + ": a page line starts with '|'");
        std::vector<std::uint8_t> codes;
        // Reading starts after the opening bar and stops at the next one. A bar can therefore
        // never be part of the text.
        std::size_t i = 1;
        for (; i < t.size() && t[i] != '|'; ++i) {
            const int column = static_cast<int>(codes.size()) + 1;
            const unsigned char c = static_cast<unsigned char>(t[i]);
            // This test and the lowercase one come before code_of() only to give a clearer
            // message; it would return 0 for these characters too.
            if (c >= 0x80)
                fail(file, line.number, where(column) + ": a character outside ASCII has no glyph in the big font");
            if (c >= 'a' && c <= 'z')
                fail(file, line.number,
                     where(column) + ": '" + std::string(1, static_cast<char>(c)) +
                         "' is lowercase; the big font has capitals only");
            const std::uint8_t code = code_of(c);
            if (code == 0)
                fail(file, line.number,
                     where(column) + ": '" + std::string(1, static_cast<char>(c)) + "' has no glyph in the big font");
            codes.push_back(code);
        }
        // The loop ran off the end without meeting a bar.
        if (i >= t.size())
            fail(file, line.number, where(static_cast<int>(codes.size())) + ": the line has no closing '|'");
        if (i + 1 != t.size())
            fail(file, line.number, where(static_cast<int>(codes.size()) + 1) + ": text after the closing '|'");
        if (static_cast<int>(codes.size()) != cells_per_line)
            fail(file, line.number,
                 where(static_cast<int>(codes.size()) + 1) + ": the line holds " + std::to_string(codes.size()) +
                     " characters, a line holds exactly " + std::to_string(cells_per_line));
        auto& page = pages.back();
        // New lines go between the lines of a page, not after the fourth: a page holds 4 * 26
        // codes and 3 new lines, 107 bytes.
        if (line_in_page > 0) page.push_back(new_line);
        page.insert(page.end(), codes.begin(), codes.end());
        ++line_in_page;
    }
    // Blank lines at the end of the file leave a page opened but unfilled, which is dropped. A
    // page begun but short of four lines is an error.
    if (line_in_page == 0) pages.pop_back();
    else if (line_in_page != lines_per_page)
        fail(file, last_line,
             "page " + std::to_string(pages.size()) + " has " + std::to_string(line_in_page) + " lines, a page has " +
                 std::to_string(lines_per_page));
    if (pages.empty()) fail(file, last_line, "no pages");

    std::vector<std::uint8_t> text;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        text.insert(text.end(), pages[p].begin(), pages[p].end());
        // Each page gets one closing mark, and the last page's mark ends the text: two pages give
        // 108 + 108 = 216 bytes.
        text.push_back(p + 1 == pages.size() ? end_of_text : end_of_page);
    }
    return text;
}

}  // namespace advert_gen
