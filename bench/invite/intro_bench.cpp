// The whole intro, headless and in process: the three scenes and one cycle
// of the eleven text pages, against the real time those frames take.
#include <benchmark/benchmark.h>

#include <memory>

#include "invite/sequence/intro.h"
#include "pc/machine.h"

namespace invite {
namespace {

struct StopAfter final : pc::DisplaySink {
    std::uint64_t frames = 0;
    void frame_shown(const pc::FrameInfo& info, const pc::Vga&) override {
        if (info.number + 1 >= frames) throw pc::HostStop{0};
    }
};

constexpr double frames_per_second = pc::VgaCrtc::frames_per_second;

void BM_IntroCycle(benchmark::State& state) {
    StopAfter sink;
    sink.frames = static_cast<std::uint64_t>(state.range(0));
    for (auto _ : state) {
        pc::Machine machine(pc::MachineConfig{16384, INVITE_DATA_DIR}, &sink);
        Intro intro(machine, " /s1");
        try {
            intro.run();
        } catch (const pc::HostStop&) {
        }
    }
    const double shown_seconds = static_cast<double>(sink.frames) / frames_per_second;
    // Seconds of intro per second of CPU: how many times faster than real time.
    state.counters["x_real_time"] =
        benchmark::Counter(shown_seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// About 9700 frames: the scenes, then eleven pages with their holds and dissolves.
BENCHMARK(BM_IntroCycle)->Arg(9700)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace invite
