// What the advert costs: drawing one frame, scanning one out, and a whole
// headless run of 7000 frames (about 100 seconds of the display) reported as
// a multiple of real time.
#include <benchmark/benchmark.h>

#include "advert/advert.h"
#include "pc/machine.h"
#include "recording_display.h"

namespace {

constexpr double frames_per_second = pc::VgaCrtc::frames_per_second;

void BM_AdvertDrawFrame(benchmark::State& state) {
    pc::Machine machine;
    advert::Advert advert;
    advert.start_up(machine);
    for (auto _ : state) {
        advert.draw_page(machine);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AdvertDrawFrame);

void BM_AdvertShowFrame(benchmark::State& state) {
    pc::Machine machine;
    advert::Advert advert;
    advert.start_up(machine);
    for (auto _ : state) advert.show_page(machine);  // the waits for the visible part and the retrace
}
BENCHMARK(BM_AdvertShowFrame);

void BM_AdvertScanOut(benchmark::State& state) {
    pc::Machine machine;
    advert::Advert advert;
    advert.start_up(machine);
    advert.frame(machine);
    pc::Picture picture;
    for (auto _ : state) {
        machine.vga().scan_out(0, picture);
        benchmark::DoNotOptimize(picture.rgb.data());
    }
}
BENCHMARK(BM_AdvertScanOut);

void BM_AdvertHeadlessRun(benchmark::State& state) {
    const auto frames = static_cast<std::uint64_t>(state.range(0));
    for (auto _ : state) {
        test_kit::StopAfter sink(frames);
        pc::Machine machine({}, &sink);
        advert::Advert advert;
        try {
            advert.run(machine);
        } catch (const pc::HostStop&) {}
    }
    // Seconds of display per second of run time.
    state.counters["x_real_time"] = benchmark::Counter(static_cast<double>(frames) / frames_per_second,
                                                       benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AdvertHeadlessRun)->Arg(7000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
