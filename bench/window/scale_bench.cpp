// The window's sharp scaler against its peer, a plain nearest-neighbour
// enlargement of the same advert frames to the same sizes (each target pixel
// one source pixel, a row like the one above copied): the least a scaler
// from the picture to the window's pixels can do. Both convert from the
// picture's RGB to the window's 32-bit pixels.
#include <benchmark/benchmark.h>

#include <cstring>

#include "advert/advert.h"
#include "host/outputs/sharp_scale.h"
#include "host/sdl/look.h"
#include "pc/machine.h"

namespace {

std::array<pc::Picture, 2> advert_frames() {
    pc::Machine machine;
    advert::Advert advert;
    advert.start_up(machine);
    std::array<pc::Picture, 2> frames;
    for (pc::Picture& p : frames) {
        advert.frame(machine);
        machine.vga().scan_out(machine.vga().start_address(), p);
    }
    return frames;
}

class NearestNeighbour {
public:
    void scale(const pc::Picture& in, int width, int height, std::uint32_t* out, int stride) {
        if (columns_.size() != static_cast<std::size_t>(width)) {
            columns_.resize(static_cast<std::size_t>(width));
            for (int x = 0; x < width; ++x) columns_[static_cast<std::size_t>(x)] = x * in.width / width * 3;
        }
        int last = -1;
        for (int y = 0; y < height; ++y) {
            std::uint32_t* line = out + static_cast<std::ptrdiff_t>(y) * stride;
            const int sy = y * in.height / height;
            if (sy == last) {
                std::memcpy(line, line - stride, static_cast<std::size_t>(width) * 4);
                continue;
            }
            last = sy;
            const std::uint8_t* row =
                in.rgb.data() + static_cast<std::size_t>(sy) * static_cast<std::size_t>(in.width) * 3;
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = row + columns_[static_cast<std::size_t>(x)];
                line[x] = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
            }
        }
    }

private:
    std::vector<int> columns_;
};

// The picture's place in a 960x720 window, in 1920x1080 full screen (4:3,
// with bars), and at 1280x800.
void sizes(benchmark::internal::Benchmark* b) { b->Args({960, 720})->Args({1440, 1080})->Args({1280, 800}); }

template <typename Scale>
void scale_frames(benchmark::State& state, Scale scale) {
    const auto frames = advert_frames();
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::size_t i = 0;
    for (auto _ : state) {
        scale(frames[i++ & 1], width, height, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void BM_SharpScale(benchmark::State& state) {
    host::SharpScaler scaler;
    scale_frames(state,
                 [&](const pc::Picture& p, int w, int h, std::uint32_t* out) { scaler.scale(p, {}, w, h, out, w); });
}
BENCHMARK(BM_SharpScale)->Apply(sizes);

void BM_NearestNeighbourScale(benchmark::State& state) {
    NearestNeighbour scaler;
    scale_frames(state, [&](const pc::Picture& p, int w, int h, std::uint32_t* out) { scaler.scale(p, w, h, out, w); });
}
BENCHMARK(BM_NearestNeighbourScale)->Apply(sizes);

// The window's looks (--look): crt is the sharp enlargement and its scan
// lines; its cost against BM_SharpScale is the look's share of the window's CPU.
void BM_Look(benchmark::State& state, host::Look look) {
    host::LookScaler scaler;
    scale_frames(state, [&](const pc::Picture& p, int w, int h, std::uint32_t* out) {
        scaler.scale(look, p, {}, w, h, out, w);
    });
}
BENCHMARK_CAPTURE(BM_Look, crt, host::Look::crt)->Apply(sizes);
BENCHMARK_CAPTURE(BM_Look, pixels, host::Look::pixels)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
