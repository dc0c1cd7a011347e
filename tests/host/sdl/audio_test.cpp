// The audio device path through SDL's disk driver, which writes what a
// device would play to a file at its own clock: a tone fed in real time at
// one rate and then another (the device opens again), then the end. Every
// edge (start, switch, end) fades: no step in the samples is larger than
// the tone's own, and what was fed is all played.
#include "host/sdl/audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "scratch_folder.h"

namespace host {
namespace {

constexpr double tone_hz = 440, amplitude = 10000;

std::vector<std::int16_t> read_samples(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::int16_t> out(bytes.size() / 2);
    std::copy_n(bytes.data(), out.size() * 2, reinterpret_cast<char*>(out.data()));
    return out;
}

// The largest step between two samples, and the number of samples louder than a whisper.
struct Shape {
    int largest_step = 0;
    std::size_t sounding = 0;
};
Shape shape(const std::vector<std::int16_t>& s) {
    Shape out;
    for (std::size_t i = 1; i < s.size(); ++i) out.largest_step = std::max(out.largest_step, std::abs(s[i] - s[i - 1]));
    for (std::int16_t v : s) out.sounding += std::abs(v) > 100;
    return out;
}

// Feeds `seconds` of the tone in blocks of 512 frames, each when it is due.
void feed(AudioOutput& out, int rate, double seconds, std::uint64_t& time_us) {
    const pc::AudioFormat format{rate, 1};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::int16_t> block(512);
    const auto blocks = static_cast<int>(seconds * rate / 512);
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < 512; ++i)
            block[i] = static_cast<std::int16_t>(amplitude * std::sin(2 * M_PI * tone_hz * (b * 512 + i) / rate));
        out.samples(format, block, time_us);
        time_us += 512 * 1'000'000ULL / static_cast<std::uint64_t>(rate);
        std::this_thread::sleep_until(start + std::chrono::microseconds((b + 1) * 512LL * 1'000'000 / rate));
    }
}

TEST(AudioOutput, StartsSwitchesRateAndEndsWithoutAClickAndPlaysAllItIsGiven) {
    test_kit::ScratchFolder folder("audio_device");
    const auto first = folder.path() / "first.raw", second = folder.path() / "second.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", first.c_str(), 1);
    std::uint64_t time_us = 0;
    SoundFigures figures;
    {
        AudioOutput out("audio_test");
        feed(out, 22050, 1.0, time_us);
        setenv("SDL_DISKAUDIOFILE", second.c_str(), 1);  // the device opened for the new rate writes here
        // The switch plays out the first device's queue; a producer on its
        // own schedule would then come late and in a burst, which the new
        // device cuts as late sound. Here it starts its schedule after.
        out.stop();
        feed(out, 44100, 1.0, time_us);
        out.ending();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // what is queued plays out
        out.stop();
        figures = out.figures();
    }
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_AUDIODRIVER");
    const struct {
        const char* what;
        std::filesystem::path file;
        int rate;
    } devices[] = {{"22050 Hz, then switched away from", first, 22050}, {"44100 Hz, then the end", second, 44100}};
    for (const auto& d : devices) {
        SCOPED_TRACE(d.what);
        const Shape s = shape(read_samples(d.file));
        // The tone's own largest step, with room for the resampler's ripple.
        const double tone_step = amplitude * 2 * M_PI * tone_hz / d.rate;
        EXPECT_LE(s.largest_step, 1.1 * tone_step);
        EXPECT_GT(s.largest_step, 0.9 * tone_step) << "the tone was played";
        // About a second of tone: the whole of it, at the rate the device kept.
        EXPECT_NEAR(static_cast<double>(s.sounding) / d.rate, 1.0, 0.05);
    }
    EXPECT_EQ(figures.dropped, 0u);
    EXPECT_EQ(figures.cut, 0u) << "sound on time is never cut";
    EXPECT_EQ(figures.underruns, 0u);
    EXPECT_GE(figures.lowest_ratio, 0.995);
    EXPECT_LE(figures.highest_ratio, 1.005);
}

}  // namespace
}  // namespace host
