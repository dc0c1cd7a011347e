// Draws a program's icon from its own text art: a crop of one art file in
// the colours an icon source gives, centred on a square background, written
// as PNGs of every hicolor size and as a scalable SVG. A size the source
// draws itself ("pixels SIZE", then SIZE rows of SIZE characters) is written
// pixel for pixel instead: a mark made for that size reads where the art
// scaled down would blur.
//   make_icon SOURCE.icon SOURCE_ROOT OUT_DIR NAME SIZE...
// writes OUT_DIR/SIZExSIZE/apps/NAME.png for each SIZE, and
// OUT_DIR/scalable/apps/NAME.svg for the size "scalable".
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Components run from 0 to 1 and colour is not multiplied by opacity. The default value, with a =
// 0, is what "transparent" means everywhere below.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};

// What read_source gathers from the icon source. A width of 0 means that no crop line has been
// met, and a background never given stays transparent.
struct IconSource {
    std::filesystem::path art;
    int x = 0, y = 0, w = 0, h = 0;
    Rgba background;
    std::map<char, Rgba> colours;
    std::map<int, std::vector<std::string>> drawn;  // size -> its rows
};

[[noreturn]] void fail(const std::string& why) { throw std::runtime_error(why); }

Rgba parse_colour(const std::string& text, const std::string& where) {
    if (text == "transparent") return {};
    // With exactly six hex digits guaranteed here, stoul below can neither throw nor stop early.
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        fail(where + ": colour '" + text + "' is not RRGGBB or transparent");
    const auto v = static_cast<unsigned>(std::stoul(text, nullptr, 16));
    // For FF8000 the shifts 16, 8 and 0 pick out 255, 128 and 0, which become 1.0, about 0.502 and
    // 0.0.
    auto component = [v](int shift) { return static_cast<double>((v >> shift) & 0xFFu) / 255.0; };
    return {component(16), component(8), component(0), 1.0};
}

IconSource read_source(const std::filesystem::path& file, const std::filesystem::path& root) {
    std::ifstream in(file);
    if (!in) fail("cannot read " + file.string());
    IconSource s;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        const std::string where = file.string() + ":" + std::to_string(n);
        // Only lines between entries are tested for '#'. The rows of a "pixels" block are read by
        // the inner loop below, so a row there may begin with '#' as an ordinary character.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "art") {
            std::string path;
            words >> path;
            s.art = root / path;
        } else if (key == "crop") {
            if (!(words >> s.x >> s.y >> s.w >> s.h) || s.w <= 0 || s.h <= 0) fail(where + ": crop X Y W H");
        } else if (key == "background") {
            std::string c;
            words >> c;
            s.background = parse_colour(c, where);
        } else if (key == "pixels") {
            int size = 0;
            if (!(words >> size) || size <= 0) fail(where + ": pixels SIZE");
            std::vector<std::string>& rows = s.drawn[size];
            // Counting n along with y keeps the line numbers of later messages right. A bad row is
            // still reported at its "pixels" line, because where was made before the loop.
            for (int y = 0; y < size; ++y, ++n) {
                if (!std::getline(in, line) || static_cast<int>(line.size()) != size)
                    fail(where + ": pixels " + std::to_string(size) + " needs " + std::to_string(size) + " rows of " +
                         std::to_string(size) + " characters");
                rows.push_back(line);
            }
        } else if (key == "colour") {
            std::string ch, c;
            // Words are split at white space, so a space cannot be given a colour. A character
            // named twice keeps its last colour.
            if (!(words >> ch >> c) || ch.size() != 1) fail(where + ": colour CHARACTER RRGGBB");
            s.colours[ch[0]] = parse_colour(c, where);
        } else {
            fail(where + ": unknown line '" + key + "'");
        }
    }
    // The crop branch refuses a width of 0 or less, so w is 0 here only when the source has no
    // crop line.
    if (s.art.empty() || s.w == 0) fail(file.string() + ": needs an art and a crop line");
    return s;
}

// The art's picture rows: every line that is not a "# " comment.
std::vector<std::string> read_art(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) fail("cannot read " + file.string());
    std::vector<std::string> rows;
    // Empty lines are dropped as well as comments, so the crop's Y counts only the rows kept here,
    // starting from 0. A line with '#' but no space after it counts as picture.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("# ", 0) != 0 && !line.empty()) rows.push_back(line);
    return rows;
}

// The crop on a square canvas with a margin, one colour a cell.
std::vector<Rgba> draw_canvas(const IconSource& s, const std::vector<std::string>& art, int& side) {
    // A crop of 40x24 gets a margin of 40 / 8 = 5 and so a side of 50; it then starts at left 5
    // and top 13. The division rounds down, so a crop smaller than 8 both ways has no margin.
    const int margin = std::max(s.w, s.h) / 8;
    side = std::max(s.w, s.h) + 2 * margin;
    std::vector<Rgba> canvas(static_cast<std::size_t>(side * side), s.background);
    const int left = (side - s.w) / 2, top = (side - s.h) / 2;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
            const int ay = s.y + y, ax = s.x + x;
            // The row is tested before its length is asked for, since art[ay] exists only if the
            // first test passes. Rows may differ in length, so each cell is checked against its
            // own row.
            if (ay >= static_cast<int>(art.size()) || ax >= static_cast<int>(art[ay].size()))
                fail("the crop reaches past the art at " + std::to_string(ax) + "," + std::to_string(ay));
            const auto c = s.colours.find(art[ay][ax]);
            if (c == s.colours.end()) fail(std::string("the art's character '") + art[ay][ax] + "' has no colour");
            // A transparent character must still be listed among the colours, but it leaves the
            // background already in the cell.
            if (c->second.a > 0) canvas[static_cast<std::size_t>((top + y) * side + left + x)] = c->second;
        }
    return canvas;
}

// Box filter: each icon pixel is the area-weighted mean of the canvas cells it
// covers, colours weighted by their opacity.
std::vector<std::uint8_t> scale(const std::vector<Rgba>& canvas, int side, int size) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size * size * 4));
    // Canvas cells per icon pixel. With side 50 and size 20 it is 2.5, so pixel 1 covers 2.5 to 5:
    // half of cell 2 and all of cells 3 and 4. A step below 1 enlarges the canvas by the same
    // arithmetic.
    const double step = static_cast<double>(side) / size;
    for (int oy = 0; oy < size; ++oy)
        for (int ox = 0; ox < size; ++ox) {
            Rgba sum;
            const double y0 = oy * step, y1 = y0 + step, x0 = ox * step, x1 = x0 + step;
            // Starts at the cell that holds the pixel's upper edge. The test against side stops
            // the last pixel from reading beyond the canvas if rounding puts y1 slightly past it.
            for (int cy = static_cast<int>(y0); cy < side && cy < y1; ++cy)
                for (int cx = static_cast<int>(x0); cx < side && cx < x1; ++cx) {
                    // Length of the overlap between cell and pixel: for cell 2 and the span 2.5 to
                    // 5 it is min(3, 5) - max(2, 2.5) = 0.5.
                    const double wy = std::min<double>(cy + 1, y1) - std::max<double>(cy, y0);
                    const double wx = std::min<double>(cx + 1, x1) - std::max<double>(cx, x0);
                    const Rgba& c = canvas[static_cast<std::size_t>(cy * side + cx)];
                    // Weighting by opacity keeps transparent cells, whose stored colour is black,
                    // from darkening the edges of the picture.
                    const double w = wx * wy * c.a;
                    sum.r += c.r * w, sum.g += c.g * w, sum.b += c.b * w, sum.a += w;
                }
            const double area = step * step;
            std::uint8_t* p = &out[static_cast<std::size_t>((oy * size + ox) * 4)];
            auto byte = [](double v) { return static_cast<std::uint8_t>(std::clamp(v * 255.0 + 0.5, 0.0, 255.0)); };
            // Colour is divided by the opacity gathered, alpha by the whole area. A pixel half red
            // and half transparent therefore stays full red, 255, with alpha 128. Where nothing
            // opaque was met the test avoids 0 / 0 and writes black.
            p[0] = sum.a > 0 ? byte(sum.r / sum.a) : 0;
            p[1] = sum.a > 0 ? byte(sum.g / sum.a) : 0;
            p[2] = sum.a > 0 ? byte(sum.b / sum.a) : 0;
            p[3] = byte(sum.a / area);
        }
    return out;
}

// A size drawn pixel for pixel: each character's colour over the background.
std::vector<std::uint8_t> drawn_pixels(const IconSource& s, const std::vector<std::string>& rows) {
    // The row count gives the size; read_source has checked that rows are as wide as the size
    // named for them.
    const int size = static_cast<int>(rows.size());
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size * size * 4));
    auto byte = [](double v) { return static_cast<std::uint8_t>(std::clamp(v * 255.0 + 0.5, 0.0, 255.0)); };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Colours are looked up only now, after the whole source is read, so colour lines may
            // follow the pixel rows that use them. A character without a colour is an error only
            // if this size is asked for.
            const auto c = s.colours.find(rows[y][x]);
            if (c == s.colours.end()) fail(std::string("the pixels' character '") + rows[y][x] + "' has no colour");
            const Rgba& p = c->second.a > 0 ? c->second : s.background;
            std::uint8_t* o = &out[static_cast<std::size_t>((y * size + x) * 4)];
            o[0] = byte(p.r), o[1] = byte(p.g), o[2] = byte(p.b), o[3] = byte(p.a);
        }
    return out;
}

void write_png(const std::filesystem::path& file, const std::vector<std::uint8_t>& rgba, int size) {
    std::filesystem::create_directories(file.parent_path());
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) fail("cannot write " + file.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, so it must be set before the writing
    // calls. The branch frees the libpng structures and closes the file before fail throws.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        fail("cannot write " + file.string());
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y) png_write_row(png, &rgba[static_cast<std::size_t>(y * size * 4)]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only at the close, so a full disk can show up here first.
    if (std::fclose(f) != 0) fail("cannot write " + file.string());
}

std::string hex_colour(const Rgba& c) {
    // Room for '#', six digits and the closing zero. Opacity is not part of the text.
    char text[8];
    auto byte = [](double v) { return static_cast<unsigned>(std::clamp(v * 255.0 + 0.5, 0.0, 255.0)); };
    std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    return text;
}

// The canvas as squares: the background whole, then one rectangle for each
// run of another colour along a row.
void write_svg(const std::filesystem::path& file, const std::vector<Rgba>& canvas, int side, const Rgba& background) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << side << "\" height=\"" << side << "\" viewBox=\"0 0 "
        << side << ' ' << side << "\" shape-rendering=\"crispEdges\">\n";
    // Colours are compared as they will be written, so two that round to the same hex text join in
    // one run; opacity is compared exactly.
    auto same = [](const Rgba& a, const Rgba& b) { return a.a == b.a && hex_colour(a) == hex_colour(b); };
    if (background.a > 0)
        out << "<rect width=\"" << side << "\" height=\"" << side << "\" fill=\"" << hex_colour(background) << "\"/>\n";
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side;) {
            const Rgba& c = canvas[static_cast<std::size_t>(y * side + x)];
            int run = 1;
            while (x + run < side && same(canvas[static_cast<std::size_t>(y * side + x + run)], c)) ++run;
            // Cells of the background's colour need no rectangle, as the large one already shows
            // there. For a transparent background the opacity test skips them.
            if (c.a > 0 && !same(c, background))
                out << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << run << "\" height=\"1\" fill=\""
                    << hex_colour(c) << "\"/>\n";
            x += run;
        }
    out << "</svg>\n";
    // Closing first flushes the stream, so the test after it also catches a failed last write.
    out.close();
    if (!out) fail("cannot write " + file.string());
}

}  // namespace

// Needs at least one size. Returns 2 for wrong usage and 1 for a failure, which ends the run but
// leaves the icons already written in place.
int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: make_icon SOURCE.icon SOURCE_ROOT OUT_DIR NAME SIZE...\n");
        return 2;
    }
    try {
        const IconSource source = read_source(argv[1], argv[2]);
        const std::vector<std::string> art = read_art(source.art);
        int side = 0;
        // The canvas is made once, and draw_canvas sets side for both writers. The art and crop
        // must therefore be valid even if every size asked for is drawn by hand.
        const std::vector<Rgba> canvas = draw_canvas(source, art, side);
        for (int i = 5; i < argc; ++i) {
            if (std::string(argv[i]) == "scalable") {
                write_svg(std::filesystem::path(argv[3]) / "scalable" / "apps" / (std::string(argv[4]) + ".svg"),
                          canvas, side, source.background);
                continue;
            }
            // A size that does not start with a number makes stoi throw, which ends in the handler
            // below.
            const int size = std::stoi(argv[i]);
            const std::string dir = std::to_string(size) + "x" + std::to_string(size);
            const auto drawn = source.drawn.find(size);
            write_png(std::filesystem::path(argv[3]) / dir / "apps" / (std::string(argv[4]) + ".png"),
                      drawn != source.drawn.end() ? drawn_pixels(source, drawn->second) : scale(canvas, side, size),
                      size);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_icon: %s\n", e.what());
        return 1;
    }
    return 0;
}
