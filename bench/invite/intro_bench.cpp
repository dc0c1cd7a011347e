// The whole intro, headless and in process: the three scenes and one cycle
// of the eleven text pages, against the real time those frames take.
#include <benchmark/benchmark.h>

#include <memory>

#include "invite/sequence/intro.h"
#include "pc/machine.h"
#include "recording_display.h"

namespace invite {
namespace {

constexpr double frames_per_second = pc::VgaCrtc::frames_per_second;

void BM_IntroCycle(benchmark::State& state) {
    test_kit::StopAfter sink(static_cast<std::uint64_t>(state.range(0)));
    for (auto _ : state) {
        pc::Machine machine(pc::MachineConfig{16384, INVITE_DATA_DIR}, &sink);
        Intro intro(machine, " /s1");
        try {
            intro.run();
        } catch (const pc::HostStop&) {}
    }
    const double shown_seconds = static_cast<double>(sink.frames()) / frames_per_second;
    // Seconds of intro per second of CPU: how many times faster than real time.
    state.counters["x_real_time"] =
        benchmark::Counter(shown_seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// About 9700 frames: the scenes, then eleven pages with their holds and dissolves.
BENCHMARK(BM_IntroCycle)->Arg(9700)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace invite
