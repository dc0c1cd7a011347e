// Small deterministic helpers for the picture generators: integer hashing,
// value noise, vectors and ordered dithering.
#pragma once

#include <cmath>
#include <cstdint>

namespace invite_assets {

// A 32-bit integer hash (the same on every compiler and library).
inline std::uint32_t hash(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

inline std::uint32_t hash(int a, int b, int seed = 0) {
    return hash(static_cast<std::uint32_t>(a) * 0x9E3779B1u ^
                hash(static_cast<std::uint32_t>(b) + 0x632BE5ABu * static_cast<std::uint32_t>(seed + 1)));
}

// Uniform in [0, 1).
inline double unit(std::uint32_t h) { return (h >> 8) * (1.0 / 16777216.0); }

inline double smooth(double t) { return t * t * (3 - 2 * t); }
inline double clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }
inline double mix(double a, double b, double t) { return a + (b - a) * t; }

// Smooth value noise in [0, 1].
inline double value_noise(double x, double y, int seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const double tx = smooth(x - fx), ty = smooth(y - fy);
    const double a = unit(hash(ix, iy, seed)), b = unit(hash(ix + 1, iy, seed));
    const double c = unit(hash(ix, iy + 1, seed)), d = unit(hash(ix + 1, iy + 1, seed));
    return mix(mix(a, b, tx), mix(c, d, tx), ty);
}

// Fractal sum of value noise in about [0, 1].
inline double fbm(double x, double y, int octaves, int seed) {
    double sum = 0, amplitude = 0.5, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * value_noise(x, y, seed + o);
        total += amplitude;
        x = x * 2.03 + 17.1;
        y = y * 2.03 - 5.7;
        amplitude *= 0.5;
    }
    return sum / total;
}

struct Vec {
    double x = 0, y = 0, z = 0;
};
inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec operator*(Vec a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec normalize(Vec a) { return a * (1.0 / std::sqrt(dot(a, a))); }

// 4x4 ordered dither threshold in (-0.5, 0.5).
inline double bayer(int x, int y) {
    static constexpr int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return (m[y & 3][x & 3] + 0.5) / 16.0 - 0.5;
}

}  // namespace invite_assets
