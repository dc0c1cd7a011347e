#include "tools/mtm_composer/instruments.h"

#include <stdexcept>

#include "tools/mtm_composer/synth.h"

namespace mtm {
namespace {

constexpr double ln2 = 0.6931471805599453;

double pow2(double x) { return exponential(x * ln2); }

// Playback rate of a sample written at `note` (finetune 0).
double rate_at(int note) { return reference_rate * pow2((note - reference_note) / 12.0); }

// The MIDI note each pitched sample sounds at the reference note.
int base_midi(Instrument instrument) {
    switch (instrument) {
    case bass: return 36;  // C2
    case pad:
    case lead:
    case pluck: return 48;  // C3
    default: throw std::invalid_argument("not a pitched instrument");
    }
}

// Samples of one period of the instrument's base note.
double base_period(Instrument instrument) { return reference_rate / midi_frequency(base_midi(instrument)); }

double smoothstep(double x) { return x * x * (3.0 - 2.0 * x); }

// A linear fade to silence over the last `samples` values, so that a sample
// without a loop ends on zero.
void fade_tail(std::vector<double>& wave, size_t samples) {
    const size_t n = wave.size();
    for (size_t i = 0; i < samples && i < n; ++i)
        wave[n - 1 - i] *= static_cast<double>(i) / static_cast<double>(samples);
}

// Gentle saturation for |x| <= 1.5: keeps the kick's body round.
double soft_clip(double x) {
    if (x > 1.0) x = 1.0;
    if (x < -1.0) x = -1.0;
    return x * (1.5 - 0.5 * x * x);
}

// A first-order high-pass, for noise that should hiss rather than rumble.
class HighPass {
public:
    explicit HighPass(double a) : a_(a) {}
    double operator()(double x) {
        const double y = a_ * (last_out_ + x - last_in_);
        last_in_ = x;
        last_out_ = y;
        return y;
    }

private:
    double a_;
    double last_in_ = 0.0;
    double last_out_ = 0.0;
};

Sample make_sample(const char* name, const std::vector<double>& wave, double peak, uint8_t volume,
                   uint32_t loop_start = 0, uint32_t loop_end = 0) {
    Sample s;
    s.name = name;
    s.data = to_unsigned8(wave, peak);
    s.loop_start = loop_start;
    s.loop_end = loop_end;
    s.volume = volume;
    return s;
}

Sample make_kick() {
    const double rate = rate_at(kick_note);
    const size_t n = static_cast<size_t>(0.42 * rate);
    std::vector<double> wave(n);
    const double pitch_fall = decay_factor(0.032, rate);
    const double body = decay_factor(0.20, rate);
    const double click = decay_factor(0.002, rate);
    double sweep = 1.0, amp = 1.0, click_amp = 1.0, phase = 0.0;
    Prng noise(0x4B49434B);
    for (size_t i = 0; i < n; ++i) {
        const double freq = 46.0 + 120.0 * sweep;
        const double v = 1.3 * amp * sine_turns(phase) + 0.25 * click_amp * noise.bipolar();
        wave[i] = soft_clip(v);
        phase += freq / rate;
        sweep *= pitch_fall;
        amp *= body;
        click_amp *= click;
    }
    fade_tail(wave, static_cast<size_t>(0.02 * rate));
    return make_sample("kick", wave, 0.98, 64);
}

Sample make_snare() {
    const double rate = rate_at(snare_note);
    const size_t n = static_cast<size_t>(0.30 * rate);
    std::vector<double> wave(n);
    const double tone_decay = decay_factor(0.045, rate);
    const double noise_decay = decay_factor(0.085, rate);
    double tone = 1.0, hiss = 1.0, p1 = 0.0, p2 = 0.0;
    Prng noise(0x534E4152);
    HighPass hp(0.85);
    for (size_t i = 0; i < n; ++i) {
        const double t = 0.55 * sine_turns(p1) + 0.3 * sine_turns(p2);
        wave[i] = tone * t + 0.75 * hiss * hp(noise.bipolar());
        p1 += 182.0 / rate;
        p2 += 331.0 / rate;
        tone *= tone_decay;
        hiss *= noise_decay;
    }
    fade_tail(wave, static_cast<size_t>(0.02 * rate));
    return make_sample("snare", wave, 0.95, 52);
}

std::vector<double> cymbal_noise(double seconds, double decay, uint32_t seed, double hp_coefficient) {
    const double rate = rate_at(cymbal_note);
    const size_t n = static_cast<size_t>(seconds * rate);
    std::vector<double> wave(n);
    const double k = decay_factor(decay, rate);
    double amp = 1.0;
    Prng noise(seed);
    HighPass hp1(hp_coefficient), hp2(hp_coefficient);
    const size_t attack = static_cast<size_t>(0.001 * rate);
    for (size_t i = 0; i < n; ++i) {
        const double ramp = i < attack ? static_cast<double>(i) / static_cast<double>(attack) : 1.0;
        wave[i] = ramp * amp * hp2(hp1(noise.bipolar()));
        amp *= k;
    }
    return wave;
}

Sample make_hat(const char* name, double seconds, double decay, uint32_t seed, uint8_t volume) {
    std::vector<double> wave = cymbal_noise(seconds, decay, seed, 0.6);
    fade_tail(wave, wave.size() / 8);
    return make_sample(name, wave, 0.9, volume);
}

Sample make_crash() {
    // Noise with a metallic shimmer of a few inharmonic partials.
    std::vector<double> wave = cymbal_noise(2.2, 0.55, 0x43524153, 0.75);
    const double rate = rate_at(cymbal_note);
    const double partials[] = {3120.0, 4410.0, 5870.0, 7330.0};
    double amp = 1.0;
    const double k = decay_factor(0.3, rate);
    for (size_t i = 0; i < wave.size(); ++i) {
        double ring = 0.0;
        for (double f : partials) ring += sine_turns(f * static_cast<double>(i) / rate);
        wave[i] += 0.06 * amp * ring;
        amp *= k;
    }
    fade_tail(wave, wave.size() / 2);
    return make_sample("crash", wave, 0.9, 30);
}

// A tone made of sine harmonics: `partial(h, t)` gives harmonic h's
// amplitude at time t in [0, 1] through the attack (t >= 1 is the steady
// loop). The sample is one loop of attack followed by one loop of sustain;
// every harmonic completes whole periods in the loop, so the loop starts
// and ends on a zero crossing and joins without a step.
struct Voice {
    int extra_cycles;  // detuning: whole periods more (or fewer) in the loop
    double gain;
};

template <typename Partial, typename Envelope>
Sample make_tone(const char* name, Instrument instrument, uint32_t cycles, int harmonics, const Voice* voices,
                 int voice_count, Partial partial, Envelope envelope, double peak, uint8_t volume) {
    const LoopFit fit = fit_loop(base_period(instrument), cycles);
    const uint32_t loop = fit.length;
    std::vector<double> wave(2 * loop);
    for (uint32_t i = 0; i < 2 * loop; ++i) {
        const double t = i < loop ? static_cast<double>(i) / loop : 1.0;
        double v = 0.0;
        for (int k = 0; k < voice_count; ++k) {
            const double phase = static_cast<double>(i) * (fit.cycles + voices[k].extra_cycles) / loop;
            for (int h = 1; h <= harmonics; ++h) v += voices[k].gain * partial(h, t) * sine_turns(phase * h);
        }
        wave[i] = envelope(t) * v;
    }
    return make_sample(name, wave, peak, volume, loop, 2 * loop);
}

Sample make_bass() {
    // A round saw with a bright, louder pluck that settles into the loop.
    const Voice same[] = {{0, 1.0}};
    auto partial = [](int h, double t) {
        const double steady = 1.0 / h / (1.0 + (h / 3.0) * (h / 3.0));
        const double bright = (1.0 - t) * (1.0 - t) * (1.0 - t);
        return steady * (1.0 + 2.5 * bright * (h - 1) / 3.0);
    };
    auto envelope = [](double t) { return 0.7 + 0.3 * (1.0 - t) * (1.0 - t); };
    return make_tone("bass", bass, 16, 10, same, 1, partial, envelope, 0.97, 48);
}

Sample make_pad() {
    // Three detuned soft saws (a chorus), swelling in over the first loop.
    const Voice chorus[] = {{0, 1.0}, {1, 0.6}, {-1, 0.6}};
    auto partial = [](int h, double) { return 1.0 / h / (1.0 + (h / 4.0) * (h / 4.0)); };
    auto envelope = [](double t) { return smoothstep(t); };
    return make_tone("pad", pad, 129, 10, chorus, 3, partial, envelope, 0.95, 30);
}

Sample make_lead() {
    // Hollow (mostly odd harmonics), a little brighter at the start.
    const Voice same[] = {{0, 1.0}};
    auto partial = [](int h, double t) {
        const double odd = (h % 2 == 1) ? 1.0 : 0.3;
        const double steady = odd / h / (1.0 + (h / 5.0) * (h / 5.0));
        const double bright = (1.0 - t) * (1.0 - t);
        return steady * (1.0 + 0.8 * bright * (h - 1) / 4.0);
    };
    auto envelope = [](double t) { return 0.85 + 0.15 * (1.0 - t); };
    return make_tone("lead", lead, 32, 9, same, 1, partial, envelope, 0.97, 44);
}

Sample make_pluck() {
    // A plucked string: bright harmonics die first, the whole note fades out.
    const double period = base_period(pluck);
    const size_t n = static_cast<size_t>(0.9 * reference_rate);
    std::vector<double> wave(n);
    constexpr int harmonics = 12;
    double amp[harmonics + 1];
    double decay[harmonics + 1];
    for (int h = 1; h <= harmonics; ++h) {
        amp[h] = 1.0 / h;
        decay[h] = decay_factor(0.28 / (1.0 + 0.6 * (h - 1)), reference_rate);
    }
    for (size_t i = 0; i < n; ++i) {
        const double phase = static_cast<double>(i) / period;
        double v = 0.0;
        for (int h = 1; h <= harmonics; ++h) {
            v += amp[h] * sine_turns(phase * h);
            amp[h] *= decay[h];
        }
        wave[i] = v;
    }
    fade_tail(wave, n / 4);
    return make_sample("pluck", wave, 0.95, 30);
}

}  // namespace

double midi_frequency(int midi) { return 440.0 * pow2((midi - 69) / 12.0); }

uint8_t note_for(Instrument instrument, int midi) {
    const int note = midi - base_midi(instrument) + reference_note;
    if (note < 1 || note > 63) throw std::invalid_argument("note out of the format's range");
    return static_cast<uint8_t>(note);
}

std::vector<Sample> make_samples() {
    return {make_kick(),
            make_snare(),
            make_hat("closed hat", 0.09, 0.018, 0x48415443, 34),
            make_hat("open hat", 0.42, 0.11, 0x4F484154, 28),
            make_crash(),
            make_bass(),
            make_pad(),
            make_lead(),
            make_pluck()};
}

}  // namespace mtm
