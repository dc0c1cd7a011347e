// Seeks by replay over the host's run, headless and in process: from the
// frame a seek is asked at to the first frame shown at its target, 1, 3
// and 5 minutes into each program (the intro with a Sound Blaster mixing
// at 22050 Hz, so that the music is mixed all the way).
#include <benchmark/benchmark.h>

#include <chrono>

#include "replay_rig.h"

namespace {

constexpr double frames_per_second = 70.086;

void seek_to_minute(benchmark::State& state, const std::string& program, std::vector<std::string> args) {
    const auto target = static_cast<std::uint64_t>(static_cast<double>(state.range(0)) * 60 * frames_per_second);
    args.insert(args.begin(), {"--dir", DEMOS_DATA_DIR});
    test_kit::ReplayRig rig;
    for (auto _ : state) {
        std::chrono::steady_clock::time_point asked;
        double seconds = 0;
        rig.run(program, args, [&](host::Run& run, std::uint64_t frame) {
            if (frame == 1) {
                asked = std::chrono::steady_clock::now();
                run.seek(target);
            } else if (frame >= target) {
                seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
                throw pc::HostStop{0};
            }
        });
        rig.caught = {};
        state.SetIterationTime(seconds);
    }
    state.counters["target_frame"] = static_cast<double>(target);
}

void BM_SeekIntro(benchmark::State& state) { seek_to_minute(state, "invite", {"/s2222"}); }
void BM_SeekAdvert(benchmark::State& state) { seek_to_minute(state, "advert", {}); }

BENCHMARK(BM_SeekIntro)->Arg(1)->Arg(3)->Arg(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekAdvert)->Arg(1)->Arg(3)->Arg(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
