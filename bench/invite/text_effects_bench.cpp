// One frame of each text effect (its computation, its drawing and the page
// flip) on the emulated PC, against a bare frame of the same machine.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "invite/visuals/scenes.h"
#include "scene_rig.h"

namespace invite {
namespace {

// A dense page: every character cell is a glyph of level-7 strokes.
std::vector<std::uint8_t> bench_font() {
    std::vector<std::uint8_t> font(255 * 96, 0);
    for (int code = 0x21; code < 0x7B; ++code)
        for (int row = 1; row < 11; ++row)
            for (int column = 0; column < 7; ++column)
                if ((row * 3 + column * 5 + code) % 3 == 0) font[code * 96 + 8 * row + column] = 7;
    return font;
}

PageBuffer bench_page() {
    PageBuffer page;
    for (int i = 0; i < page_buffer_size; ++i)
        page[i] = static_cast<std::uint8_t>(i % 6 == 5 ? ' ' : 0x21 + (i * 7) % 0x5A);
    return page;
}

void report_frames(benchmark::State& state, std::uint64_t frames) {
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames));
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// What a frame costs the emulated PC alone: waiting through it.
void BM_BareFrame(benchmark::State& state) {
    test_kit::SceneRig rig;
    rig.display.record = false;
    std::uint64_t frames = 0;
    for (auto _ : state) {
        rig.timer.wait_for_next_frame();
        ++frames;
    }
    report_frames(state, frames);
}
BENCHMARK(BM_BareFrame);

void BM_FireTextPageFrame(benchmark::State& state) {
    test_kit::SceneRig rig;
    rig.display.record = false;
    auto bitmap = std::make_unique<TextBitmap>();
    const std::vector<std::uint8_t> font = bench_font();
    const PageBuffer page = bench_page();
    FireTextPage fire_text_page(rig.context(), *bitmap, font);
    std::uint64_t frames = 0;
    for (auto _ : state) {
        const std::uint32_t before = rig.timer.frame_counter();
        fire_text_page.run(page);
        frames += rig.timer.frame_counter() - before;
    }
    report_frames(state, frames);
}
BENCHMARK(BM_FireTextPageFrame)->Unit(benchmark::kMillisecond);

void BM_PageDissolveFrame(benchmark::State& state) {
    test_kit::SceneRig rig;
    rig.display.record = false;
    auto bitmap = std::make_unique<TextBitmap>();
    const std::vector<std::uint8_t> font = bench_font();
    FireTextPage fire_text_page(rig.context(), *bitmap, font);
    fire_text_page.run(bench_page());
    const TextBitmap written = *bitmap;
    PageDissolve dissolve(rig.context(), *bitmap);
    std::uint64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        *bitmap = written;
        state.ResumeTiming();
        const std::uint32_t before = rig.timer.frame_counter();
        dissolve.run();
        frames += rig.timer.frame_counter() - before - 1;  // the wait before the hot palette is no frame of the effect
    }
    report_frames(state, frames);
}
BENCHMARK(BM_PageDissolveFrame)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace invite
