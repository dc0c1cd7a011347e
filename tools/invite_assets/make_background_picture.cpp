// Renders the framed background: a bevelled steel plate with a gold moulding
// around the black window where the pages are written, the competition's name
// in raised gold across the top, a moon medallion on the left margin, rivets,
// vents and an engraved line in the bottom band. Three ramps of 64 colours
// (steel, gold, blue); index 0 is black and is the window. Usage:
//   make_background_picture LOGO2.txt FONT.txt OUT.cpp
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "art.h"
#include "embed.h"
#include "render_math.h"

using namespace invite_assets;

namespace {

constexpr int width = 320, height = 200;
constexpr int window_x = 72, window_y = 28, window_w = 240, window_h = 152;

enum Material : std::uint8_t { steel, gold, blue };
constexpr int ramp_base[] = {1, 64, 128};
constexpr int ramp_size[] = {63, 64, 64};

struct Layer {
    std::vector<double> heights = std::vector<double>(width * height, 0.0);
    std::vector<Material> materials = std::vector<Material>(width * height, steel);
    std::vector<double> shade = std::vector<double>(width * height, 1.0);  // occlusion and cast shadows
    double& h(int x, int y) { return heights[y * width + x]; }
    Material& m(int x, int y) { return materials[y * width + x]; }
};

bool in_window(int x, int y) {
    return x >= window_x && x < window_x + window_w && y >= window_y && y < window_y + window_h;
}

// Chebyshev distance from a pixel outside the window to the window.
int window_distance(int x, int y) {
    const int dx = std::max({window_x - x, x - (window_x + window_w - 1), 0});
    const int dy = std::max({window_y - y, y - (window_y + window_h - 1), 0});
    return std::max(dx, dy);
}

void rivet(Layer& l, double cx, double cy, double r, Material m) {
    for (int y = static_cast<int>(cy - r - 1); y <= cy + r + 1; ++y)
        for (int x = static_cast<int>(cx - r - 1); x <= cx + r + 1; ++x) {
            if (x < 0 || y < 0 || x >= width || y >= height || in_window(x, y)) continue;
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d < r) {
                l.h(x, y) += 1.6 * std::sqrt(r * r - d * d);
                l.m(x, y) = m;
            } else if (d < r + 1.2) {
                l.shade[y * width + x] *= 0.6;  // the seat around the head
            }
        }
}

// A vent: a row of vertical slots engraved into the plate.
void vents(Layer& l, int x0, int y0, int count, int slot_h) {
    for (int s = 0; s < count; ++s)
        for (int y = y0; y < y0 + slot_h; ++y)
            for (int x = x0 + s * 7; x < x0 + s * 7 + 3; ++x) {
                const double end = std::min(y - y0, y0 + slot_h - 1 - y);
                l.h(x, y) -= std::min(3.0, 1.0 + end);
                l.shade[y * width + x] *= 0.35;
            }
}

// A moon medallion: a blue relief disc with craters, set in a gold ring.
void medallion(Layer& l, double cx, double cy) {
    constexpr double disc = 22, ring_in = 23.5, ring_out = 28.5;
    for (int y = static_cast<int>(cy - ring_out - 2); y <= cy + ring_out + 2; ++y)
        for (int x = static_cast<int>(cx - ring_out - 2); x <= cx + ring_out + 2; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::hypot(dx, dy);
            if (d < disc) {
                const double dome = 5.0 * std::sqrt(1 - (d / disc) * (d / disc));
                double craters = 0;
                const double spots[][3] = {{-7, -6, 6}, {6, 4, 4.5}, {-2, 10, 3.5}, {9, -9, 3}, {-11, 5, 2.5}};
                for (const auto& s : spots) {
                    const double e = std::hypot(dx - s[0], dy - s[1]) / s[2];
                    if (e < 1) craters -= 1.4 * (1 - e * e);
                    else if (e < 1.5) craters += 0.6 * std::sin((e - 1) / 0.5 * 3.14159);
                }
                l.h(x, y) = 2 + dome + craters + 0.8 * fbm(x * 0.3, y * 0.3, 3, 91);
                l.m(x, y) = blue;
            } else if (d < ring_in) {
                l.h(x, y) = 0;
                l.shade[y * width + x] *= 0.3;
            } else if (d < ring_out) {
                const double t = (d - ring_in) / (ring_out - ring_in);
                l.h(x, y) = 3.5 * std::sin(t * 3.14159) + 1.0;
                l.m(x, y) = gold;
            }
        }
    // Studs around the ring, leaving room for the moulding on the right.
    for (int k : {1, 2, 3, 5, 6, 7}) {
        const double a = k * 3.14159 / 4;
        rivet(l, cx + 32.5 * std::cos(a), cy + 32.5 * std::sin(a), 1.8, gold);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) fail("usage: make_background_picture LOGO2.txt FONT.txt OUT.cpp");
    const std::vector<std::uint8_t> title = read_logo(argv[1]);
    const std::vector<std::uint8_t> font = read_page_font(argv[2]);

    Layer l;
    // The plate: bevelled at the picture's edge, with an engraved groove inset
    // that leaves the bottom band under the window to the engraved line.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int edge = std::min({x, y, width - 1 - x, height - 1 - y});
            l.h(x, y) = std::min(edge, 3) * 1.3;
            const bool groove = edge == 5 && window_distance(x, y) > 7;
            if (groove && (y < window_y + window_h || x < window_x - 8)) l.h(x, y) -= 1.5;
        }
    // The moulding around the window: a rounded gold bead with a dark gap inside.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (in_window(x, y)) continue;
            const int d = window_distance(x, y);
            if (d == 1) {
                l.h(x, y) = 0;
                l.shade[y * width + x] = 0.25;
            } else if (d <= 6) {
                const double t = (d - 1.5) / 5.0;
                l.h(x, y) = 4.5 + 3.0 * std::sin(t * 3.14159) + (d == 4 ? 0.6 : 0);
                l.m(x, y) = gold;
            }
        }
    // The competition's name, raised in gold across the top band.
    std::vector<double> mask(width * height, 0.0);
    const int title_x = 10, title_y = 1;
    for (int y = 0; y < logo_height; ++y)
        for (int x = 0; x < logo_width; ++x)
            if (title[y * logo_width + x]) mask[(title_y + y) * width + title_x + x] = 1;
    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x) {
            if (mask[y * width + x] > 0) {
                double near = 0;
                for (int j = -1; j <= 1; ++j)
                    for (int i = -1; i <= 1; ++i) near += mask[(y + j) * width + x + i];
                l.h(x, y) = 3.0 + 2.2 * near / 9.0;
                l.m(x, y) = gold;
            } else {
                // A soft shadow down and to the right of the letters.
                double cast = 0;
                for (int k = 1; k <= std::min({3, x, y}); ++k)
                    cast = std::max(cast, mask[(y - k) * width + x - k] * (1.0 - 0.2 * k));
                l.shade[y * width + x] *= 1.0 - 0.7 * cast;
            }
        }
    // Left margin: the medallion between two vents, rivets in the corners.
    medallion(l, 36, 104);
    vents(l, 19, 42, 5, 26);
    vents(l, 19, 140, 5, 26);
    for (const auto& p :
         std::vector<std::pair<double, double>>{{9.5, 35}, {62, 35}, {9.5, 172}, {62, 172}, {9.5, 189}, {62, 189}})
        rivet(l, p.first, p.second, 2.6, steel);
    rivet(l, 84, 192, 2.2, steel);
    rivet(l, 300, 192, 2.2, steel);
    // The engraved line in the bottom band, in the page font.
    {
        // "UMA PRODUÇÃO VÉRTICE" in the font's codes.
        const std::vector<int> line = {'U',  'M', 'A', ' ', 'P',  'R', 'O', 'D', 'U', 0x80,
                                       0x8E, 'O', ' ', 'V', 0x90, 'R', 'T', 'I', 'C', 'E'};
        const int text_w = static_cast<int>(line.size()) * 8;
        const int tx = window_x + (window_w - text_w) / 2, ty = 186;
        for (std::size_t c = 0; c < line.size(); ++c)
            for (int r = 0; r < glyph_rows; ++r)
                for (int col = 0; col < glyph_columns; ++col)
                    if (font[line[c] * 96 + r * 8 + col]) {
                        const int x = tx + static_cast<int>(c) * 8 + col, y = ty + r;
                        l.h(x, y) -= 1.6;
                        l.shade[y * width + x] *= 0.55;
                    }
    }

    // Light from the upper left, a shiny metal with brushed streaks.
    const Vec light = normalize({-0.55, -0.65, 0.75});
    const Vec half = normalize(light + Vec{0, 0, 1});
    std::vector<std::uint8_t> picture(width * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (in_window(x, y)) continue;  // index 0, black
            const auto hh = [&](int i, int j) {
                return l.h(std::clamp(i, 0, width - 1), std::clamp(j, 0, height - 1));
            };
            const Vec n = normalize({-(hh(x + 1, y) - hh(x - 1, y)) * 0.5, -(hh(x, y + 1) - hh(x, y - 1)) * 0.5, 1.0});
            const Material m = l.m(x, y);
            const double diffuse = std::max(0.0, dot(n, light));
            const double gloss = m == blue ? 12 : 28;
            const double specular = std::pow(std::max(0.0, dot(n, half)), gloss);
            double base = 0.5;
            if (m == steel)
                base = 0.42 + 0.1 * value_noise(x * 0.04, y * 1.7, 5) + 0.05 * value_noise(x * 0.5, y * 3.1, 6);
            if (m == gold) base = 0.74;
            if (m == blue) base = 0.55;
            double v =
                (0.18 + 0.82 * diffuse) * base * l.shade[y * width + x] + 0.55 * specular * l.shade[y * width + x];
            const double grain = 0.04 * (unit(hash(x, y, 7)) - 0.5);
            const int level = std::clamp(
                static_cast<int>(std::floor(clamp01(v + grain) * (ramp_size[m] - 1) + 0.5 + bayer(x, y) * 0.8)), 0,
                ramp_size[m] - 1);
            picture[y * width + x] = static_cast<std::uint8_t>(ramp_base[m] + level);
        }

    // The ramps: steel with a cold tint, gold from brown to pale yellow, a blue
    // from navy to ice. Entries 192..255 stay black.
    std::vector<std::uint8_t> palette(768, 0);
    const auto set = [&](int i, double r, double g, double b) {
        palette[3 * i] = static_cast<std::uint8_t>(std::lround(63 * clamp01(r)));
        palette[3 * i + 1] = static_cast<std::uint8_t>(std::lround(63 * clamp01(g)));
        palette[3 * i + 2] = static_cast<std::uint8_t>(std::lround(63 * clamp01(b)));
    };
    for (int k = 0; k < 64; ++k) {
        const double t = (k + 1.0) / 64;
        if (k < ramp_size[steel]) {
            const double s = (k + 1.0) / ramp_size[steel];
            set(ramp_base[steel] + k, 0.02 + 0.95 * s, 0.03 + 0.95 * s, 0.06 + 0.94 * std::pow(s, 0.9));
        }
        set(ramp_base[gold] + k, 0.05 + 1.15 * std::pow(t, 0.8), 0.02 + 0.98 * std::pow(t, 1.25),
            0.6 * std::pow(t, 3.0));
        set(ramp_base[blue] + k, 0.55 * std::pow(t, 2.2), 0.02 + 0.85 * std::pow(t, 1.4),
            0.1 + 0.95 * std::pow(t, 0.75));
    }
    write_source(argv[3], {{"background_picture", picture}, {"background_palette", palette}});
}
