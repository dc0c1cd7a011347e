/*
 * Turns a module held in memory into 16-bit interleaved stereo at render_rate, and finds the pitch
 * of such audio. Both renderers produce the same layout, so measured_frequency can take the output
 * of either player. A call opens its own player and frees it before returning, so no player state
 * carries over from one call to the next. A file that cannot be opened, a refused module or a
 * window outside the audio ends in std::runtime_error.
 */
#include "module_probe.h"

#include <libopenmpt/libopenmpt.h>
#include <xmp.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace kalv_test {

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> kalv_bytes() { return read_file(KALV_MTM_PATH); }

XmpRender render_with_xmp(const std::vector<uint8_t>& module, int solo) {
    // The destructor frees the context on the throwing paths below as well as on return.
    struct Context {
        xmp_context handle = xmp_create_context();
        ~Context() { xmp_free_context(handle); }
        xmp_context get() const { return handle; }
    } ctx;
    if (xmp_load_module_from_memory(ctx.get(), module.data(), static_cast<long>(module.size())) != 0)
        throw std::runtime_error("libxmp refuses the module");
    XmpRender r;
    if (xmp_start_player(ctx.get(), render_rate, 0) != 0) throw std::runtime_error("libxmp cannot start");
    xmp_module_info info;
    xmp_get_module_info(ctx.get(), &info);
    const int channels = info.mod->chn;
    r.audible_frames.assign(channels, 0);
    // Muting the other channels leaves the module and its timing alone, so a solo render can be
    // compared with the full mix.
    if (solo >= 0)
        for (int ch = 0; ch < channels; ++ch) xmp_channel_mute(ctx.get(), ch, ch == solo ? 0 : 1);
    xmp_frame_info frame;
    while (xmp_play_frame(ctx.get()) == 0) {
        xmp_get_frame_info(ctx.get(), &frame);
        // A loop count above 0 means the song has started over. Leaving before the buffer is
        // appended keeps the repeat out of the audio and the counts.
        if (frame.loop_count > 0) break;
        r.total_seconds = frame.total_time / 1000.0;
        const auto* samples = static_cast<const int16_t*>(frame.buffer);
        // buffer_size is in bytes; halved, it counts 16-bit values, left and right together.
        r.stereo.insert(r.stereo.end(), samples, samples + frame.buffer_size / 2);
        for (int ch = 0; ch < channels; ++ch)
            if (frame.channel_info[ch].volume > 0 && frame.channel_info[ch].period > 0) ++r.audible_frames[ch];
        ++r.frames;
    }
    xmp_end_player(ctx.get());
    xmp_release_module(ctx.get());
    return r;
}

namespace {

using OpenmptModule = std::unique_ptr<openmpt_module, void (*)(openmpt_module*)>;

OpenmptModule open_with_openmpt(const std::vector<uint8_t>& module) {
    OpenmptModule mod(openmpt_module_create_from_memory2(module.data(), module.size(), nullptr, nullptr, nullptr,
                                                         nullptr, nullptr, nullptr, nullptr),
                      openmpt_module_destroy);
    if (!mod) throw std::runtime_error("libopenmpt refuses the module");
    return mod;
}

}  // namespace

double openmpt_duration(const std::vector<uint8_t>& module) {
    return openmpt_module_get_duration_seconds(open_with_openmpt(module).get());
}

std::vector<int16_t> render_with_openmpt(const std::vector<uint8_t>& module, double seconds) {
    OpenmptModule mod = open_with_openmpt(module);
    const size_t frames = static_cast<size_t>(seconds * render_rate);
    std::vector<int16_t> out(2 * frames);
    size_t done = 0;
    // A read may deliver fewer frames than asked for, so it repeats from where the last one
    // stopped; 0 frames means the song is over.
    while (done < frames) {
        const size_t got =
            openmpt_module_read_interleaved_stereo(mod.get(), render_rate, frames - done, out.data() + 2 * done);
        if (got == 0) break;
        done += got;
    }
    // A song shorter than `seconds` gives a shorter result, not one padded with silence.
    out.resize(2 * done);
    return out;
}

double measured_frequency(const std::vector<int16_t>& stereo, double start, double length, double expected) {
    const size_t first = static_cast<size_t>(start * render_rate);
    const size_t count = static_cast<size_t>(length * render_rate);
    if (2 * (first + count) > stereo.size()) throw std::runtime_error("window past the end of the audio");
    constexpr double pi = 3.141592653589793;
    // The Hann weights fall to zero at both ends, so a window that cuts a wave in mid-cycle does
    // not smear its peak over neighbouring frequencies.
    std::vector<double> windowed(count);
    for (size_t i = 0; i < count; ++i)
        windowed[i] = stereo[2 * (first + i)] *
                      (0.5 - 0.5 * std::cos(2 * pi * static_cast<double>(i) / static_cast<double>(count - 1)));
    // Goertzel power on a half-cent grid around the expected frequency.
    double best = expected, best_power = -1.0;
    // 241 steps; at 440 Hz half a cent is about 0.13 Hz. A note further off than 60 cents cannot
    // be reported as such.
    for (double cents = -60.0; cents <= 60.0; cents += 0.5) {
        const double f = expected * std::pow(2.0, cents / 1200.0);
        const double coeff = 2.0 * std::cos(2.0 * pi * f / render_rate);
        double s1 = 0.0, s2 = 0.0;
        for (double x : windowed) {
            const double s0 = x + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
        // Starting from -1 lets the first step win even with power 0. Silence therefore reads as
        // 60 cents flat, not as in tune, since later equal powers do not replace it.
        if (power > best_power) best_power = power, best = f;
    }
    return best;
}

}  // namespace kalv_test
