// The arithmetic the sample generators share. Everything here uses only the
// four basic operations on doubles (and floor), so the same inputs give the
// same bytes on every machine and compiler: no library sine or exponential,
// no library random numbers.
#pragma once

#include <cstdint>
#include <vector>

namespace mtm {

// A small xorshift generator for noise.
class Prng {
public:
    explicit Prng(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Uniform in [-1, 1).
    double bipolar() { return static_cast<double>(next() >> 8) / 8388608.0 - 1.0; }

private:
    uint32_t state_;
};

// sin(2 pi turns).
double sine_turns(double turns);

// e to the power x, for the decay constants of the envelopes.
double exponential(double x);

// The per-sample factor of an exponential decay with time constant
// `seconds` at `rate` samples a second.
double decay_factor(double seconds, double rate);

// A loop of `length` samples holding exactly `cycles` periods of a tone whose
// period is about `period` samples: the nearest whole-sample loop to
// `cycles` periods, so that the loop joins without a step.
struct LoopFit {
    uint32_t length;
    uint32_t cycles;
};
LoopFit fit_loop(double period, uint32_t cycles);

// Signed values in [-1, 1] to the format's unsigned 8-bit samples, scaled so
// that the largest magnitude becomes `peak` (0..1).
std::vector<uint8_t> to_unsigned8(const std::vector<double>& wave, double peak);

}  // namespace mtm
