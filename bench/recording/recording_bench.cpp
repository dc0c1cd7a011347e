// What a recorded frame costs on top of the run: the trace line (its CRC)
// and the Y4M conversion of an advert frame, graphics (from its RGB picture
// and from its DAC entries) and text.
#include <benchmark/benchmark.h>

#include "advert/advert.h"
#include "advert_frames.h"
#include "host/outputs/frame_recorder.h"
#include "host/outputs/trace_writer.h"
#include "pc/bios.h"
#include "pc/machine.h"

namespace {

void BM_TraceLine(benchmark::State& state) {
    const auto frames = advert_frames();
    const std::array<std::uint8_t, 768> dac{};
    for (auto _ : state) benchmark::DoNotOptimize(host::trace_line({}, frames[0], dac, std::nullopt));
}
BENCHMARK(BM_TraceLine);

// Encodes the two frames by turns, so that each differs from the one before.
void encode_by_turns(benchmark::State& state, const std::array<pc::Picture, 2>& frames) {
    host::Y4mEncoder encoder;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(encoder.frame(frames[i & 1], i).data());
        ++i;
    }
}

void BM_Y4mGraphicsFrame(benchmark::State& state) { encode_by_turns(state, advert_frames()); }
BENCHMARK(BM_Y4mGraphicsFrame);

// A 256-colour frame from its DAC entries, as the recorder takes one: the
// fastest way this CPU has, and the portable way.
void BM_Y4mGraphicsFrameFromDacEntries(benchmark::State& state) {
    pc::Machine machine;
    advert::Advert advert;
    advert.start_up(machine);
    advert.frame(machine);
    std::vector<std::uint8_t> entries;
    machine.vga().scan_out_dac_indices(machine.vga().start_address(), entries);
    const pc::ShownColours colours = pc::shown_colours(machine.vga().dac());
    std::vector<std::uint8_t> planes(3 * 640 * 400);
    const host::PlanesOut out{planes.data(), planes.data() + 640 * 400, planes.data() + 2 * 640 * 400, 640, 640};
    const auto way = state.range(0) ? host::YCbCrConverter::Way::fastest : host::YCbCrConverter::Way::portable;
    for (auto _ : state) {
        host::YCbCrConverter::convert_doubled(entries.data(), 320, 200, colours, out, way);
        benchmark::DoNotOptimize(planes.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Y4mGraphicsFrameFromDacEntries)->ArgName("fastest")->Arg(0)->Arg(1);

void BM_Y4mTextFrame(benchmark::State& state) {
    std::array<pc::Picture, 2> frames;
    for (int k = 0; k < 2; ++k) {
        pc::Machine machine;
        machine.bios().set_video_mode(0x03);
        for (std::uint32_t c = 0; c < 80 * 25; ++c) {
            machine.vga().text_memory()[c * 2] = static_cast<std::uint8_t>('A' + (c + k) % 26);
            machine.vga().text_memory()[c * 2 + 1] = static_cast<std::uint8_t>(1 + c % 15);
        }
        machine.vga().scan_out(0, frames[k]);
    }
    encode_by_turns(state, frames);
}
BENCHMARK(BM_Y4mTextFrame);

void BM_ScaleToRecordSize(benchmark::State& state) {
    const auto frames = advert_frames();
    pc::Picture out;
    for (auto _ : state) {
        host::scale_to_record_size(frames[0], out);
        benchmark::DoNotOptimize(out.rgb.data());
    }
}
BENCHMARK(BM_ScaleToRecordSize);

}  // namespace

BENCHMARK_MAIN();
