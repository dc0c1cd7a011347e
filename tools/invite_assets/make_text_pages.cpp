// Builds the list of text pages from a UTF-8 source.
//
// Source format: every line that starts with '|' is one page line; the text
// runs to the next '|' (which marks column 31 and may be left out) and is
// padded with blanks to 30 characters. Each page is a run of exactly 12 such
// lines; any other line (blank, or a comment) separates pages. Usage:
//   make_text_pages PAGES.txt OUT.cpp
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "embed.h"

using invite_assets::fail;

namespace {

constexpr int line_length = 30, page_lines = 12, page_total = 11;

// The letters the pages may use besides 0x20..0x7A, and their font codes.
struct Accent {
    char32_t letter;
    std::uint8_t code;
};
constexpr Accent accents[] = {
    {U'é', 0x82}, {U'ã', 0x84}, {U'à', 0x85}, {U'ç', 0x87}, {U'ê', 0x88},
    {U'õ', 0x94}, {U'á', 0xA0}, {U'ó', 0xA2}, {U'ú', 0xA3},
};

std::string where(const std::string& source, int page, int line, int column) {
    return source + ": page " + std::to_string(page) + ", line " + std::to_string(line) + ", column " +
           std::to_string(column);
}

// Decodes one UTF-8 sequence at text[i], advancing i; 0xFFFFFFFF when malformed.
char32_t decode(const std::string& text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int extra = lead < 0x80             ? 0
                : (lead & 0xE0) == 0xC0 ? 1
                : (lead & 0xF0) == 0xE0 ? 2
                : (lead & 0xF8) == 0xF0 ? 3
                                        : -1;
    if (extra < 0) {
        ++i;
        return 0xFFFFFFFF;
    }
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if (i + k >= text.size() || (byte(i + k) & 0xC0) != 0x80) {
            i += k;
            return 0xFFFFFFFF;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    return c;
}

std::string shown(char32_t c, const std::string& bytes) {
    if (c == 0xFFFFFFFF) return "an invalid UTF-8 sequence";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, " (U+%04X)", static_cast<unsigned>(c));
    return "'" + (c < 0x20 ? std::string("?") : bytes) + "'" + buffer;
}

std::vector<std::uint8_t> encode_line(const std::string& source, const std::string& text, int page, int line) {
    std::vector<std::uint8_t> codes;
    std::size_t i = 0;
    while (i < text.size()) {
        const int column = static_cast<int>(codes.size()) + 1;
        const std::size_t start = i;
        const char32_t c = decode(text, i);
        std::uint8_t code = 0;
        if (c >= 0x20 && c <= 0x7A) {
            code = static_cast<std::uint8_t>(c);
        } else {
            for (const Accent& a : accents)
                if (a.letter == c) code = a.code;
        }
        if (code == 0)
            fail(where(source, page, line, column) + ": " + shown(c, text.substr(start, i - start)) +
                 " is not a letter of the pages");
        codes.push_back(code);
    }
    if (codes.size() > line_length)
        fail(where(source, page, line, line_length + 1) + ": line is longer than " + std::to_string(line_length) +
             " characters");
    codes.resize(line_length, 0x20);
    return codes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) fail("usage: make_text_pages PAGES.txt OUT.cpp");
    const std::string source = argv[1];
    std::vector<std::uint8_t> list;
    int page = 0, line = 0;
    const auto close_page = [&](int source_line) {
        if (line != 0 && line != page_lines)
            fail(source + ":" + std::to_string(source_line) + ": page " + std::to_string(page) + " has " +
                 std::to_string(line) + " lines, not " + std::to_string(page_lines));
        line = 0;
    };
    int number = 0;
    for (const std::string& raw : invite_assets::split_lines(invite_assets::read_text(source))) {
        ++number;
        if (raw.empty() || raw[0] != '|') {
            close_page(number);
            continue;
        }
        if (line == 0) ++page;
        ++line;
        if (line > page_lines)
            fail(source + ":" + std::to_string(number) + ": page " + std::to_string(page) + " has more than " +
                 std::to_string(page_lines) + " lines");
        std::string text = raw.substr(1);
        if (const auto bar = text.find('|'); bar != std::string::npos) {
            if (text.find_first_not_of(' ', bar + 1) != std::string::npos)
                fail(source + ":" + std::to_string(number) + ": text after the closing '|'");
            text.erase(bar);
        }
        const auto codes = encode_line(source, text, page, line);
        if (line == 1 && codes[0] != 0x20) fail(where(source, page, 1, 1) + ": a page must begin with a blank");
        list.insert(list.end(), codes.begin(), codes.end());
    }
    close_page(number + 1);
    if (page != page_total) fail(source + ": " + std::to_string(page) + " pages, not " + std::to_string(page_total));
    list.push_back(0);  // end of the list
    invite_assets::write_source(argv[2], {{"text_pages", list}});
}
