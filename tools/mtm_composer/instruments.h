// The module's samples, synthesised, and the tuning that maps notes to them.
//
// Players differ on the playback rate of an untransposed sample at a given
// note. Measured with a pure tone: libxmp plays 8287 samples a second at
// every note (the PAL Amiga rate at C), libopenmpt between 8369 and 8391
// depending on the note (its period table), so the two are 17 to 21 cents
// apart. Samples are made for 8339 Hz at note 24, between the two, which
// keeps every note within eleven cents of true pitch under either player.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/mtm_composer/mtm_module.h"

namespace mtm {

inline constexpr double reference_rate = 8339.0;  // Hz at note 24, finetune 0
inline constexpr int reference_note = 24;

// Sample numbers as the tracks name them (1-based).
enum Instrument : uint8_t {
    kick = 1,
    snare,
    closed_hat,
    open_hat,
    crash,
    bass,
    pad,
    lead,
    pluck,
    instrument_count = pluck
};

// The note each drum is written at; it fixes the rate the drum was made for.
inline constexpr uint8_t kick_note = 36;
inline constexpr uint8_t snare_note = 36;
inline constexpr uint8_t cymbal_note = 48;

// The note to write for MIDI note `midi` on a pitched instrument.
uint8_t note_for(Instrument instrument, int midi);

// Frequency in Hz of MIDI note `midi` (A4 = 69 = 440 Hz).
double midi_frequency(int midi);

// All samples, in instrument order.
std::vector<Sample> make_samples();

}  // namespace mtm
