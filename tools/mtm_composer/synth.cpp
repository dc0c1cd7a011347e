/*
 * Computes sines and exponentials by shrinking the argument and summing a fixed number of series
 * terms, then sizes loops and quantises finished waves to bytes.
 */
#include "tools/mtm_composer/synth.h"

#include <cmath>

namespace mtm {

double sine_turns(double turns) {
    constexpr double two_pi = 6.283185307179586;
    // Reduce to [-0.5, 0.5), then fold onto [-0.25, 0.25] where the series is
    // short and exact to well below one part in 2^24.
    double t = turns - std::floor(turns + 0.5);
    // Uses sin(pi - x) = sin(x): 0.4 turns folds to 0.1.
    if (t > 0.25) t = 0.5 - t;
    if (t < -0.25) t = -0.5 - t;
    const double x = t * two_pi;
    const double x2 = x * x;
    double term = x;
    double sum = x;
    for (int n = 1; n <= 8; ++n) {
        // Each term comes from the one before, so no factorial is formed; n = 1 gives -x^3/6.
        term = -term * x2 / static_cast<double>((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

double exponential(double x) {
    // Halve the argument until it is small, sum the series, square back.
    int halvings = 0;
    // For x = 3 this halves to 0.375 in three steps, and three squarings of the sum restore e^3.
    while (x > 0.5 || x < -0.5) {
        x *= 0.5;
        ++halvings;
    }
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n <= 14; ++n) {
        term = term * x / static_cast<double>(n);
        sum += term;
    }
    while (halvings-- > 0) sum *= sum;
    return sum;
}

// Multiplying by this seconds * rate times leaves 1/e of the level; neither argument may be zero.
double decay_factor(double seconds, double rate) { return exponential(-1.0 / (seconds * rate)); }

LoopFit fit_loop(double period, uint32_t cycles) {
    return {static_cast<uint32_t>(std::floor(period * cycles + 0.5)), cycles};
}

std::vector<uint8_t> to_unsigned8(const std::vector<double>& wave, double peak) {
    double largest = 0.0;
    for (double v : wave) largest = std::fmax(largest, std::fabs(v));
    // A silent or empty wave has no peak to divide by; scale 0 turns its samples into 128.
    const double scale = largest > 0.0 ? peak * 127.0 / largest : 0.0;
    std::vector<uint8_t> out;
    out.reserve(wave.size());
    for (double v : wave) {
        double q = std::floor(v * scale + 0.5);
        // The clamp keeps output within 1..255, symmetric about 128.
        if (q > 127.0) q = 127.0;
        if (q < -127.0) q = -127.0;
        out.push_back(static_cast<uint8_t>(static_cast<int>(q) + 128));
    }
    return out;
}

}  // namespace mtm
