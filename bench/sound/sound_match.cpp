// Compares the sound an audio device played (raw 16-bit samples, as SDL's
// disk driver writes them) with the program's own (a WAV of the same run):
// it follows, 50 ms at a time, where each stretch of the program's sound
// is in the device's, by cross-correlation. The device's sound is the same
// music resampled by a ratio near 1, so the map moves by a few samples a
// step; a block dropped or played twice, a cut or a pause makes it jump,
// and a stretch lost from the map is looked for in the whole of the
// device's sound.
//
//   sound-match [--map] RUN.wav DEVICE.raw
//
// --map prints each step too: "step PROGRAM_S DEVICE_S CORRELATION", where
// the device's sound at DEVICE_S seconds is the program's at PROGRAM_S.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<char> read_all(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<float> samples(const char* data, std::size_t bytes) {
    std::vector<float> out(bytes / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::int16_t s;
        std::memcpy(&s, data + 2 * i, 2);
        out[i] = s / 32768.0f;
    }
    return out;
}

// The WAV's data chunk, when it is 16-bit mono.
bool wav_samples(const std::vector<char>& file, std::vector<float>& out, int& rate) {
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0) return false;
    std::size_t at = 12;
    int channels = 0, bits = 0;
    while (at + 8 <= file.size()) {
        std::uint32_t size;
        std::memcpy(&size, file.data() + at + 4, 4);
        if (std::memcmp(file.data() + at, "fmt ", 4) == 0) {
            std::uint16_t c, b;
            std::uint32_t r;
            std::memcpy(&c, file.data() + at + 10, 2);
            std::memcpy(&r, file.data() + at + 12, 4);
            std::memcpy(&b, file.data() + at + 22, 2);
            channels = c, rate = static_cast<int>(r), bits = b;
        } else if (std::memcmp(file.data() + at, "data", 4) == 0) {
            if (channels != 1 || bits != 16) return false;
            out = samples(file.data() + at + 8, std::min<std::size_t>(size, file.size() - at - 8));
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

double correlation(const std::vector<float>& a, std::size_t at_a, const std::vector<float>& b, long at_b,
                   std::size_t n) {
    if (at_b < 0 || static_cast<std::size_t>(at_b) + n > b.size() || at_a + n > a.size()) return -2;
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = a[at_a + i], y = b[static_cast<std::size_t>(at_b) + i];
        ab += x * y, aa += x * x, bb += y * y;
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : -2;
}

// The lag in [from, to] where the window of `a` at `at` best matches `b`,
// tried every `stride` lags.
long best_lag(const std::vector<float>& a, std::size_t at, const std::vector<float>& b, long from, long to,
              std::size_t n, double& best, long stride = 1) {
    long lag = from;
    best = -2;
    for (long l = from; l <= to; l += stride) {
        const double c = correlation(a, at, b, static_cast<long>(at) + l, n);
        if (c > best) best = c, lag = l;
    }
    return lag;
}

// The lag anywhere in `b`: every fourth lag over a shorter window first,
// then the best of those looked at closely.
long lag_anywhere(const std::vector<float>& a, std::size_t at, const std::vector<float>& b, std::size_t n,
                  double& best) {
    const long from = -static_cast<long>(at), to = static_cast<long>(b.size()) - static_cast<long>(at + n);
    double coarse = 0;
    const long near = best_lag(a, at, b, from, to, n / 4, coarse, 4);
    return best_lag(a, at, b, near - 4, near + 4, n, best);
}

}  // namespace

int main(int argc, char** argv) {
    const bool map = argc == 4 && std::strcmp(argv[1], "--map") == 0;
    if (map) ++argv, --argc;
    if (argc != 3) {
        std::fprintf(stderr, "usage: sound-match [--map] RUN.wav DEVICE.raw\n");
        return 2;
    }
    std::vector<float> program;
    int rate = 0;
    if (!wav_samples(read_all(argv[1]), program, rate)) {
        std::fprintf(stderr, "sound-match: %s is not a 16-bit mono WAV\n", argv[1]);
        return 1;
    }
    const std::vector<char> raw = read_all(argv[2]);
    const std::vector<float> device = samples(raw.data(), raw.size());
    const std::size_t window = 2048, hop = static_cast<std::size_t>(rate / 20);
    const long near = static_cast<long>(rate) / 400;  // 0.5% of a second: more than a step can move
    // The first stretch with sound places the map (the device starts later, after its queue filled).
    std::size_t at = 0;
    auto loud = [&](std::size_t p) {
        double e = 0;
        for (std::size_t i = 0; i < window && p + i < program.size(); ++i) e += program[p + i] * program[p + i];
        return e / window > 1e-5;
    };
    while (at + window < program.size() && !loud(at)) at += hop;
    double c = 0;
    long lag = lag_anywhere(program, at, device, window, c);
    std::vector<double> correlations;
    long largest_step = 0, first_lag = lag, jumps = 0;
    std::size_t steps = 0;
    for (; at + window + hop < program.size(); at += hop) {
        if (!loud(at)) continue;
        long next = best_lag(program, at, device, lag - near, lag + near, window, c);
        if (c < 0.9) {
            // Lost (a block dropped or doubled, a cut, the end of the
            // device's sound): looked for near the last place first (music
            // repeats, and a near match is the likelier), then anywhere.
            double wide = 0;
            long found = best_lag(program, at, device, lag - 4 * rate / 10, lag + 4 * rate / 10, window, wide);
            if (wide < 0.5) {
                double anywhere = 0;
                const long far = lag_anywhere(program, at, device, window, anywhere);
                if (anywhere > wide) found = far, wide = anywhere;
            }
            if (wide > c + 0.02 && std::labs(found - lag) > near) {
                next = found, c = wide;
                ++jumps;
            }
        }
        if (c < 0.5) continue;
        if (std::labs(next - lag) <= near) largest_step = std::max(largest_step, std::labs(next - lag));
        correlations.push_back(c);
        lag = next;
        if (map)
            std::printf("step %.3f %.4f %.3f\n", static_cast<double>(at) / rate,
                        static_cast<double>(static_cast<long>(at) + lag) / rate, c);
        ++steps;
    }
    if (correlations.empty()) {
        std::printf("sound-match: no music found in both\n");
        return 1;
    }
    std::vector<double> sorted = correlations;
    std::sort(sorted.begin(), sorted.end());
    std::printf(
        "map of the device's sound onto the program's: %zu steps of 50 ms, correlation median %.4f, 1st percentile "
        "%.4f; "
        "largest step %ld samples, jumps %ld; moved %+.1f ms over the run\n",
        steps, sorted[sorted.size() / 2], sorted[sorted.size() / 100], largest_step, jumps,
        1000.0 * static_cast<double>(lag - first_lag) / rate);
    return 0;
}
