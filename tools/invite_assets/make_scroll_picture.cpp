// Renders the falling picture: a ringed planet over a cratered moonscape, with
// a dish antenna on the near ground calling out to it. One blue ramp of 56
// levels; the palette maps index 32 + 4 * level to blue level. Usage:
//   make_scroll_picture OUT.cpp
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "embed.h"
#include "render_math.h"

using namespace invite_assets;

namespace {

constexpr int width = 320, height = 240;
constexpr double focal = 250.0, horizon_row = 122.0, eye_height = 8.5;

const Vec sun = normalize({-0.8, 0.42, -0.2});       // low, from the left, a little behind the eye
const Vec planet_glow = normalize({0.5, 0.6, 0.6});  // light reflected by the planet

// One octave of craters: at most one crater in each cell of `size`.
double craters(double x, double z, double size, double chance, int seed) {
    const double gx = x / size, gz = z / size;
    const int cx = static_cast<int>(std::floor(gx)), cz = static_cast<int>(std::floor(gz));
    double h = 0;
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            const std::uint32_t k = hash(cx + i, cz + j, seed);
            if (unit(k) > chance) continue;
            const double px = cx + i + 0.2 + 0.6 * unit(hash(k + 1)), pz = cz + j + 0.2 + 0.6 * unit(hash(k + 2));
            const double r = 0.18 + 0.32 * unit(hash(k + 3));
            const double d = std::hypot(gx - px, gz - pz) / r;
            if (d > 2.2) continue;
            const double depth = 0.30 * r * size, rim = 0.09 * r * size;
            const double bowl = d < 1 ? -depth * (1 - d * d) : 0;
            const double ring = rim * std::exp(-(d - 1) * (d - 1) / 0.09);
            const double ejecta = d > 1 ? 0.25 * rim * std::exp(-(d - 1) * 1.6) * smooth(clamp01((2.2 - d) / 0.6)) : 0;
            h += std::max(bowl, -0.8 * depth) + ring + ejecta;
        }
    }
    return h;
}

// Height of the ground; `distance` from the eye drops craters too small to see.
double ground(double x, double z, double distance = 0) {
    double h = 2.2 * fbm(x * 0.018, z * 0.018, 4, 11) - 1.1;
    h += craters(x, z, 38.0, 0.55, 21);
    if (distance < 220) h += craters(x, z, 13.0, 0.6, 22);
    if (distance < 80) h += craters(x, z, 4.5, 0.5, 23);
    // A range of worn mountains far away.
    const double far = smooth(clamp01((z - 110.0) / 130.0));
    if (far > 0) {
        const double ridge = 1.0 - std::fabs(2.0 * fbm(x * 0.007 + 3.0, z * 0.005, 3, 31) - 1.0);
        h += far * (5.0 + 26.0 * ridge * ridge + 3.0 * fbm(x * 0.05, z * 0.05, 3, 33));
    }
    return h;
}

double albedo(double x, double z) {
    // Dark plains and bright highlands, with fine speckle.
    const double plains = smooth(clamp01((fbm(x * 0.008, z * 0.008, 4, 41) - 0.42) * 5.0));
    return 0.62 + 0.3 * plains + 0.08 * value_noise(x * 0.9, z * 0.9, 43);
}

Vec ground_normal(double x, double z, double e, double distance) {
    const double hx = ground(x + e, z, distance) - ground(x - e, z, distance);
    const double hz = ground(x, z + e, distance) - ground(x, z - e, distance);
    return normalize({-hx, 2 * e, -hz});
}

// Brightness of the ground seen along `dir`, or -1 when the ray leaves into the sky.
double trace_ground(Vec dir) {
    const Vec eye{0, eye_height + ground(0, 0), 0};
    // Nearer than 110 the ground stays below 5, so the march may start later.
    double t = dir.y < 0 ? std::min((eye.y - 5.0) / -dir.y, 110.0 / dir.z) : 110.0 / dir.z;
    t = std::max(t, 0.3);
    double previous = t;
    bool hit = false;
    while (t < 420.0) {
        const Vec p = eye + dir * t;
        if (p.y < ground(p.x, p.z, t)) {
            hit = true;
            break;
        }
        if (dir.y >= 0 && p.y > 48) break;  // above the highest peak and rising
        previous = t;
        t += std::max(0.02, 0.025 * t);
    }
    if (!hit) return -1;
    double lo = previous, hi = t;
    for (int i = 0; i < 10; ++i) {
        const double mid = 0.5 * (lo + hi);
        const Vec p = eye + dir * mid;
        (p.y < ground(p.x, p.z, mid) ? hi : lo) = mid;
    }
    const Vec p = eye + dir * hi;
    const Vec n = ground_normal(p.x, p.z, std::max(0.05, 0.004 * hi), hi);
    double light = std::max(0.0, dot(n, sun));
    const double glow = 0.05 * std::max(0.0, dot(n, planet_glow));
    // Shadow: march toward the sun.
    for (double s = 0.2; s < 90.0 && light > 0; s += std::max(0.15, 0.06 * s)) {
        const Vec q = p + sun * s;
        if (q.y < ground(q.x, q.z, hi) - 0.02) {
            light = 0;
            break;
        }
        if (q.y > 60) break;
    }
    const double fill = 0.03 * (0.5 + 0.5 * n.y) + glow;  // sky and planet light in the shadows
    const double haze = clamp01((hi - 60.0) / 360.0);
    return mix(albedo(p.x, p.z) * (1.32 * light + fill), 0.22, haze * 0.55);
}

struct Planet {
    double cx = 226, cy = 56, radius = 37;
    Vec axis = normalize({0.30, 0.92, 0.28});
    Vec light = normalize({-0.8, 0.25, 0.55});
    double ring_inner = 1.35, ring_outer = 2.25;

    double ring_density(double r) const {
        if (r < ring_inner || r > ring_outer) return 0;
        const double t = (r - ring_inner) / (ring_outer - ring_inner);
        const auto band = [t](double a, double b) {
            return smooth(clamp01((t - a) / 0.015)) * smooth(clamp01((b - t) / 0.015));
        };
        double d = 0.22 * band(0.0, 0.2)                                     // faint inner ring
                   + (0.8 + 0.12 * std::sin(t * 70.0)) * band(0.2, 0.55)     // the bright broad ring
                   + (0.62 + 0.08 * std::sin(t * 45.0)) * band(0.62, 0.95);  // outer ring past the gap
        if (t > 0.84 && t < 0.86) d *= 0.35;                                 // a narrow gap
        return clamp01(d);
    }
    // Does the ray from `p` toward the light cross the ring? Returns its density.
    double ring_shadow(Vec p) const {
        const double denom = dot(light, axis);
        if (std::fabs(denom) < 1e-6) return 0;
        const double s = -dot(p, axis) / denom;
        if (s <= 0) return 0;
        const Vec q = p + light * s;
        return ring_density(std::sqrt(dot(q, q)));
    }
    bool sphere_shadow(Vec p) const {  // is `p` in the planet's shadow?
        const double b = dot(p, light), c = dot(p, p) - 1;
        return b < 0 && b * b - c > 0;
    }
    // Brightness of the planet or its rings at a screen point; false where neither is.
    bool shade(double x, double y, double& out) const {
        const double nx = (x - cx) / radius, ny = (cy - y) / radius;
        const double d2 = nx * nx + ny * ny;
        double body = -1, body_z = -1e9;
        if (d2 < 1) {
            const Vec n{nx, ny, std::sqrt(1 - d2)};
            body_z = n.z;
            const double lat = std::asin(std::clamp(dot(n, axis), -1.0, 1.0));
            const Vec east = normalize({axis.y, -axis.x, 0});
            const double lon = std::atan2(dot(n, east), n.z);
            const double swirl = fbm(lon * 2.0 + 4.0, lat * 6.0, 4, 51);
            const double bands = 0.72 + 0.16 * std::sin(lat * 13.0 + 2.5 * swirl) + 0.08 * std::sin(lat * 31.0 + swirl);
            double light_amount = std::max(0.0, dot(n, light));
            light_amount *= 1.0 - 0.75 * ring_shadow(n);
            const double limb = 0.6 + 0.4 * std::sqrt(n.z);
            body = bands * limb * (0.035 + 1.25 * light_amount);
        }
        // The ring plane, seen along -z.
        double ring = 0, ring_value = 0;
        bool ring_front = false;
        if (std::fabs(axis.z) > 1e-6) {
            const double t = -(nx * axis.x + ny * axis.y) / axis.z;
            const Vec q{nx, ny, t};
            const double r = std::sqrt(dot(q, q));
            ring = ring_density(r);
            if (ring > 0) {
                ring_front = t > body_z;
                ring_value = sphere_shadow(q) ? 0.05 : 0.82;
            }
        }
        if (body < 0 && ring <= 0) return false;
        if (body < 0) {
            out = ring_value;  // ring over the sky: the caller blends by coverage
            return true;
        }
        out = ring_front ? mix(body, ring_value, ring * 0.9) : body;
        return true;
    }
    // How much of a screen point the planet (1) or its thin rings cover, to blend them over the stars.
    double coverage(double x, double y) const {
        const double nx = (x - cx) / radius, ny = (cy - y) / radius;
        if (nx * nx + ny * ny < 1) return 1;
        const double t = -(nx * axis.x + ny * axis.y) / axis.z;
        return ring_density(std::sqrt(nx * nx + ny * ny + t * t));
    }
};

double sky(int x, int y, const Planet& planet) {
    // Deep black sky, a faint band of distant stars and a glow over the horizon.
    const double band_pos = (x * 0.35 + y) / 240.0;
    const double band = std::exp(-std::pow((band_pos - 0.55) * 4.0, 2)) * (0.5 + 0.5 * fbm(x * 0.03, y * 0.03, 5, 61));
    double v = 0.012 + 0.05 * band * band;
    v += 0.05 * std::exp(-(horizon_row - y) / 18.0) * (y < horizon_row ? 1 : 0);
    const std::uint32_t h = hash(x, y, 71);
    const double chance = 0.006 + 0.02 * band;
    if (unit(h) < chance) v += 0.12 + 0.6 * std::pow(unit(hash(h)), 3.0);
    // A few bright stars with short spikes.
    for (int s = 0; s < 14; ++s) {
        const std::uint32_t k = hash(s, 5, 73);
        const int sx = static_cast<int>(unit(k) * width), sy = static_cast<int>(unit(hash(k)) * 140);
        const int dx = std::abs(x - sx), dy = std::abs(y - sy);
        const double b = 0.5 + 0.5 * unit(hash(k + 9));
        if (dx == 0 && dy == 0) v = std::max(v, b);
        else if ((dx == 0 && dy <= 2) || (dy == 0 && dx <= 2)) v = std::max(v, b * (0.5 - 0.15 * (dx + dy)));
    }
    // The planet and its rings, smoothed by 4x4 samples a pixel.
    if (std::fabs(x + 0.5 - planet.cx) < 2.4 * planet.radius && std::fabs(y + 0.5 - planet.cy) < 2.4 * planet.radius) {
        double sum = 0;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                const double sx = x + (i + 0.5) / 4, sy = y + (j + 0.5) / 4;
                double p = 0;
                sum += planet.shade(sx, sy, p) ? mix(v, p, std::min(1.0, planet.coverage(sx, sy))) : v;
            }
        v = sum / 16;
    }
    return v;
}

// The dish antenna: a drawing over the ground at a place in the scene, lit
// from the left, its bowl turned up toward the planet.
struct Dish {
    double bx = 0, by = 0, scale = 1;  // foot of the mast on screen, pixels per design unit

    Dish(double world_x, double world_z) {
        const double eye_y = eye_height + ground(0, 0);
        bx = width / 2.0 + focal * world_x / world_z;
        by = horizon_row + focal * (eye_y - ground(world_x, world_z)) / world_z;
        scale = focal / world_z / 4.4;
    }

    void draw(std::vector<double>& image) const {
        const double ux = std::sin(0.78), uy = -std::cos(0.78);  // the dish's axis, up and right
        const int reach = static_cast<int>(45 * scale);
        for (int y = static_cast<int>(by) - reach; y <= by + 2; ++y) {
            for (int x = static_cast<int>(bx) - reach; x <= bx + reach; ++x) {
                if (x < 0 || x >= width || y < 0 || y >= height) continue;
                double& px = image[y * width + x];
                const double fx = (x + 0.5 - bx) / scale, fy = (y + 0.5 - by) / scale;  // design units
                // Mast: a tapering post with a lit left face, on a small base.
                const double t = -fy / 20.0;
                const double half = 2.6 - 1.2 * t;
                if (t >= 0 && t <= 1 && std::fabs(fx) <= half) {
                    const double side = fx / half;
                    px = side < -0.2 ? 0.7 : side < 0.3 ? 0.38 : 0.12;
                }
                if (fy > -3 && fy <= 0.5 && std::fabs(fx) <= 6 - (fy + 3)) px = fx < -1 ? 0.55 : 0.2;
                // Bowl: an ellipse across the axis; inside, the concave face catches
                // the light on its far side.
                const double ax = fx + 1, ay = fy + 23;
                const double along = ax * ux + ay * uy, across = -ax * uy + ay * ux;
                const double e = (across * across) / (15.0 * 15.0) + (along * along) / (9.0 * 9.0);
                if (e <= 1) {
                    // The open face: dark deep inside, bright where it curves up to the rim.
                    const double inner = 0.18 + 0.8 * e * clamp01(0.55 - across / 30.0 + along / 20.0);
                    px = e > 0.82 ? (across > 0 ? 1.0 : 0.55) : inner;
                }
                // Feed arm and receiver.
                const double fd = along - 2, fa = std::fabs(across);
                if (fd > 0 && fd < 12 && fa < 0.7) px = 0.6;
                if (fd >= 11 && fd < 14 && fa < 1.8) px = fa < 0.6 ? 1.0 : 0.62;
            }
        }
        // Its shadow falls away from the sun, to the right.
        for (int y = static_cast<int>(by) - 1; y <= by + 4 * scale; ++y)
            for (int x = static_cast<int>(bx) + 2; x <= bx + 44 * scale; ++x) {
                const double d = (x - bx - 22 * scale) / (22 * scale), v = (y - by - 1.5 * scale) / (3.0 * scale);
                if (d * d + v * v < 1 && x < width && y < height) image[y * width + x] *= 0.35;
            }
    }

    // Rings of a radio call, spreading from the receiver toward the planet.
    void waves(std::vector<double>& image, const Planet& planet) const {
        const double ux = std::sin(0.78), uy = -std::cos(0.78);
        const double sx = bx + (-1 + 13 * ux) * scale, sy = by + (-23 + 13 * uy) * scale;
        double dx = planet.cx - sx, dy = planet.cy - sy;
        const double length = std::hypot(dx, dy);
        dx /= length;
        dy /= length;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const double rx = x + 0.5 - sx, ry = y + 0.5 - sy;
                const double r = std::hypot(rx, ry);
                if (r < 8) continue;
                const double cosine = (rx * dx + ry * dy) / r;
                const double cone = smooth(clamp01((cosine - 0.93) / 0.05));
                if (cone <= 0) continue;
                for (int n = 0; n < 6; ++n) {
                    const double radius = 14 + 15 * n, d = r - radius;
                    image[y * width + x] += 0.6 * (1 - n / 6.0) * cone * std::exp(-d * d / 1.4);
                }
            }
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) fail("usage: make_scroll_picture OUT.cpp");
    const Planet planet;
    const Dish dish(-13.0, 33.0);
    std::vector<double> image(width * height);
    std::vector<bool> is_sky(width * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Vec dir = normalize({(x + 0.5 - width / 2.0) / focal, (horizon_row - y - 0.5) / focal, 1.0});
            const double g = y > 40 ? trace_ground(dir) : -1;
            is_sky[y * width + x] = g < 0;
            image[y * width + x] = g < 0 ? sky(x, y, planet) : g;
        }
    }
    std::vector<double> waves(width * height, 0.0);
    dish.waves(waves, planet);
    for (int i = 0; i < width * height; ++i) image[i] += waves[i] * (is_sky[i] ? 1.0 : 0.7);
    dish.draw(image);

    std::vector<std::uint8_t> picture(width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double v = std::pow(clamp01(image[y * width + x]), 0.8);
            const int level = std::clamp(static_cast<int>(std::floor(v * 55.0 + 0.5 + bayer(x, y))), 0, 55);
            picture[y * width + x] = static_cast<std::uint8_t>(32 + 4 * level);
        }

    std::vector<std::uint8_t> palette(768, 0);
    for (int i = 32; i < 255; ++i) palette[3 * i + 2] = static_cast<std::uint8_t>((i - 32) / 4);
    palette[765] = palette[766] = palette[767] = 63;
    write_source(argv[1], {{"scroll_picture", picture}, {"scroll_palette", palette}});
}
