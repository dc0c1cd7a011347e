// Builds the VGA's code page 437 character generator from a PSF console font
// (PSF1 or PSF2, gzip'd, 8 dots wide, 16 rows, with a Unicode table): each
// code page 437 byte takes the glyph drawn for its Unicode character in the
// extra glyphs file (text art), or else the one the font gives it.
//
//   make_font <font.psf.gz> <extra_glyphs.txt> <output.cpp>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/cp437.h"
#include "tools/generated_source/generated_source.h"

namespace {

constexpr int rows = 16;

std::vector<std::uint8_t> read_gzip(const std::string& path) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) throw std::runtime_error("cannot open " + path);
    std::vector<std::uint8_t> data;
    std::array<std::uint8_t, 65536> buf{};
    int n;
    while ((n = gzread(f, buf.data(), buf.size())) > 0) data.insert(data.end(), buf.begin(), buf.begin() + n);
    const bool failed = n < 0;
    gzclose(f);
    if (failed) throw std::runtime_error(path + ": not a readable gzip file");
    return data;
}

std::uint32_t u32(const std::vector<std::uint8_t>& d, std::size_t at) {
    if (at + 4 > d.size()) throw std::runtime_error("font header cut short");
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | std::uint32_t{d[at + 3]} << 24;
}

struct Font {
    std::size_t glyph_count = 0, glyph_bytes = 0, glyphs_at = 0;
    std::map<char32_t, std::size_t> glyph_of;  // Unicode character -> glyph number
};

// Reads one UTF-8 character of a PSF2 Unicode table.
char32_t next_utf8(const std::vector<std::uint8_t>& d, std::size_t& at) {
    const std::uint8_t b = d[at++];
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : extra == 1 ? b & 0x1F : b;
    while (extra-- > 0 && at < d.size()) c = c << 6 | (d[at++] & 0x3F);
    return c;
}

Font parse(const std::vector<std::uint8_t>& d) {
    Font f;
    std::size_t table = 0;
    bool psf2 = false;
    if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
        f.glyph_count = (d[2] & 0x01) ? 512 : 256;
        f.glyph_bytes = d[3];
        f.glyphs_at = 4;
        if (!(d[2] & 0x02)) throw std::runtime_error("font has no Unicode table");
    } else if (d.size() >= 32 && u32(d, 0) == 0x864AB572) {
        psf2 = true;
        f.glyphs_at = u32(d, 8);
        if (!(u32(d, 12) & 1)) throw std::runtime_error("font has no Unicode table");
        f.glyph_count = u32(d, 16);
        f.glyph_bytes = u32(d, 20);
        if (u32(d, 24) != rows || u32(d, 28) != 8) throw std::runtime_error("font is not 8x16");
    } else {
        throw std::runtime_error("not a PSF font");
    }
    if (f.glyph_bytes != rows) throw std::runtime_error("font is not 8x16");
    table = f.glyphs_at + f.glyph_count * f.glyph_bytes;
    if (table > d.size()) throw std::runtime_error("font glyphs cut short");

    // The table lists, glyph by glyph, the characters it draws, then (after a
    // sequence mark) combining sequences, which a character generator cannot use.
    std::size_t at = table;
    for (std::size_t g = 0; g < f.glyph_count && at < d.size(); ++g) {
        bool in_sequence = false;
        for (;;) {
            if (at >= d.size()) throw std::runtime_error("Unicode table cut short");
            char32_t c;
            if (psf2) {
                if (d[at] == 0xFF) {
                    ++at;
                    break;
                }
                if (d[at] == 0xFE) {
                    ++at;
                    in_sequence = true;
                    continue;
                }
                c = next_utf8(d, at);
            } else {
                if (at + 2 > d.size()) throw std::runtime_error("Unicode table cut short");
                c = static_cast<char32_t>(d[at] | d[at + 1] << 8);
                at += 2;
                if (c == 0xFFFF) break;
                if (c == 0xFFFE) {
                    in_sequence = true;
                    continue;
                }
            }
            if (!in_sequence) f.glyph_of.emplace(c, g);
        }
    }
    return f;
}

using Glyph = std::array<std::uint8_t, rows>;

// Reads blocks of "U+XXXX name" and 16 rows of 8 dots; ";" starts a comment.
std::map<char32_t, Glyph> read_extra_glyphs(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::map<char32_t, Glyph> glyphs;
    std::string line;
    int line_number = 0;
    const auto fail = [&](const std::string& what) {
        throw std::runtime_error(path + ":" + std::to_string(line_number) + ": " + what);
    };
    while (std::getline(in, line)) {
        ++line_number;
        if (line.empty() || line[0] == ';') continue;
        if (line.rfind("U+", 0) != 0) fail("expected U+XXXX");
        const char32_t u = static_cast<char32_t>(std::stoul(line.substr(2), nullptr, 16));
        Glyph g{};
        for (int r = 0; r < rows; ++r) {
            if (!std::getline(in, line)) fail("glyph cut short");
            ++line_number;
            if (line.size() != 8 || line.find_first_not_of("#.") != std::string::npos)
                fail("expected 8 of '#' and '.'");
            for (int x = 0; x < 8; ++x)
                if (line[x] == '#') g[r] |= static_cast<std::uint8_t>(0x80 >> x);
        }
        glyphs[u] = g;
    }
    return glyphs;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_font <font.psf.gz> <extra_glyphs.txt> <output.cpp>\n");
        return 2;
    }
    try {
        const std::vector<std::uint8_t> data = read_gzip(argv[1]);
        const Font font = parse(data);
        const std::map<char32_t, Glyph> extra = read_extra_glyphs(argv[2]);
        std::string out =
            "// Generated by tools/font/make_font from the Unifont console font: do not edit.\n"
            "#include \"pc/vga_font.h\"\n\n"
            "namespace pc {\n\n"
            "const std::array<std::array<std::uint8_t, glyph_rows>, 256> code_page_437_font{{\n";
        for (int c = 0; c < 256; ++c) {
            const char32_t u = pc::cp437_to_unicode(static_cast<std::uint8_t>(c));
            const std::uint8_t* g = nullptr;
            if (const auto e = extra.find(u); e != extra.end()) g = e->second.data();
            else if (const auto it = font.glyph_of.find(u); it != font.glyph_of.end())
                g = data.data() + font.glyphs_at + it->second * font.glyph_bytes;
            if (!g) {
                char msg[80];
                std::snprintf(msg, sizeof msg, "no glyph for code page 437 %02Xh (U+%04X)", c, unsigned(u));
                throw std::runtime_error(msg);
            }
            char line[160];
            int n = std::snprintf(line, sizeof line, "    {{");
            for (int r = 0; r < rows; ++r)
                n += std::snprintf(line + n, sizeof line - n, "0x%02X%s", g[r], r + 1 < rows ? ", " : "");
            std::snprintf(line + n, sizeof line - n, "}},  // %02X\n", c);
            out += line;
        }
        out += "}};\n\n}  // namespace pc\n";
        generated_source::write(argv[3], out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_font: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
