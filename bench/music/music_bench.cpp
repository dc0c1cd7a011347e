// What the sound interrupt costs on the host: one second of the intro's
// music rendered in virtual time, per driver.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "invite/extender/extender.h"
#include "invite/music/sound_system.h"
#include "recording_audio.h"

namespace {

// Each iteration builds a new machine, so its virtual clock starts afresh; only the playback after
// the set-up is timed.
void one_second_of_music(benchmark::State& state) {
    std::ifstream in(DATA_DIR "/KALV.MTM", std::ios::binary);
    const std::vector<std::uint8_t> module((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto driver = static_cast<std::uint8_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // Declared before the machine that is given its address, so it is destroyed after it.
        test_kit::RecordingAudio audio;
        audio.record = false;
        pc::Machine m({}, nullptr, nullptr, &audio);
        invite::Extender extender(m, "");
        invite::SoundSystem sound(extender);
        const std::uint32_t offset = *extender.allocate_high(static_cast<std::uint32_t>(module.size()));
        // The module goes into the extender's memory first, because load_module is given a linear
        // address there, not a host pointer.
        for (std::size_t i = 0; i < module.size(); ++i)
            extender.write8(offset + static_cast<std::uint32_t>(i), module[i]);
        // The port, interrupt and channel count are in place before initialise runs, and the
        // module is loaded before the music starts.
        sound.card_port = 0x220;
        sound.card_irq = 5;
        sound.channel_count = 8;
        sound.initialise(driver, 44100, 8);
        sound.load_module(extender.linear(offset), static_cast<std::uint32_t>(module.size()));
        state.ResumeTiming();
        // The loop below ends at one second on the machine's clock, so virtual time used by the
        // set-up counts towards it.
        sound.start_music();
        while (m.now() < pc::ps_per_second) m.idle();
        benchmark::DoNotOptimize(audio.count);
        state.counters["samples"] = static_cast<double>(audio.count);
    }
}
// Each Arg reaches the function as range(0), giving one result per driver.
BENCHMARK(one_second_of_music)
    ->Arg(invite::SoundSystem::sound_blaster)
    ->Arg(invite::SoundSystem::gravis_ultrasound)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
