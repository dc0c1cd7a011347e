/*
 * Turns a score held in constants into a finished eight-channel MTM module. A section names its
 * chords, a melody string and the style of drums, arpeggio and bass. It is expanded into one
 * pattern by separate writers for the drums, bass, pads, lead and arpeggio, which share a grid
 * that starts empty for each section. The grid throws when two notes or two forced effects meet in
 * one cell, and the parsers throw on malformed text, so a slip in the score stops the composition
 * instead of being heard. The tracks then go into the module, with an order list that plays the
 * sections in turn.
 */
#include "tools/mtm_composer/kalv_song.h"

#include <sstream>
#include <stdexcept>
#include <string>

#include "tools/mtm_composer/instruments.h"

namespace mtm {
namespace {

// What each of the eight channels plays.
enum Channel : int {
    kick_channel,
    snare_channel,  // also the crash at the start of a section
    hat_channel,
    bass_channel,
    // The pads split the chord: the low one takes the third, the high one the fifth. The root is
    // left to the bass and the arpeggio.
    low_pad_channel,
    high_pad_channel,
    lead_channel,
    arp_channel,
    // Has to stay last, because it sizes the track and pan arrays that the values above index.
    channel_count
};

constexpr uint8_t fx_volume_slide = 0xA;
constexpr uint8_t fx_set_volume = 0xC;
constexpr uint8_t fx_vibrato = 0x4;
constexpr uint8_t fx_speed = 0xF;  // below 0x20: ticks a row; from 0x20: beats a minute

// At speed 6 and tempo 96 a tick lasts 2.5 / 96 s, about 26 ms. A row then takes 156.25 ms, a beat
// of four rows 0.625 s and a pattern 10 s.
constexpr uint8_t ticks_per_row = 6;
constexpr uint8_t beats_per_minute = 96;
constexpr int rows_per_bar = 16;
constexpr int bars_per_pattern = 4;

// --- Harmony -------------------------------------------------------------

struct Chord {
    // Must stay within 0 to 11, since place() looks for it as a remainder of 12.
    int root;  // pitch class, C = 0
    bool minor;
    // Am has root 9, so its third is (9 + 3) % 12 = 0, a C; F has root 5 and third 9, an A.
    int third() const { return (root + (minor ? 3 : 4)) % 12; }
    int fifth() const { return (root + 7) % 12; }
    bool operator==(const Chord&) const = default;
};

// Gives semitones above C for the natural letters; the callers read any accidental and apply it
// themselves. Lower-case letters throw.
int pitch_class(char letter) {
    switch (letter) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    case 'B': return 11;
    default: throw std::invalid_argument(std::string("bad note letter ") + letter);
    }
}

Chord parse_chord(const std::string& name) {
    Chord c{pitch_class(name.at(0)), false};
    size_t i = 1;
    // Adding 11 instead of subtracting 1 keeps the root from going negative: "Cb" gives 11 and
    // "Bb" gives 10. Sharps are not accepted, so "F#" ends in the throw below.
    if (i < name.size() && name[i] == 'b') c.root = (c.root + 11) % 12, ++i;
    if (i < name.size() && name[i] == 'm') c.minor = true, ++i;
    if (i != name.size()) throw std::invalid_argument("bad chord " + name);
    return c;
}

// The lowest MIDI note of pitch class `pc` at or above `low`.
int place(int pc, int low) {
    // `pc` must lie in 0 to 11 or the search would not end. It climbs at most 11 steps: place(9,
    // 28) starts at remainder 4 and stops at 33.
    int m = low;
    while (m % 12 != pc) ++m;
    return m;
}

// --- Melody --------------------------------------------------------------

struct MelodyNote {
    int midi;  // -1: rest
    // Counted from the start of the pattern, not of the bar.
    int start;
    int length;
};

// "A4:4 C5:2 -:2 ...": note name (with # or b) and octave, or - for a rest,
// then the length in rows. Bar lines "|" are for the reader.
std::vector<MelodyNote> parse_melody(const std::string& text) {
    std::vector<MelodyNote> notes;
    std::istringstream in(text);
    std::string token;
    int row = 0;
    while (in >> token) {
        // A bar line takes no time. It only checks that the lengths so far add up to whole bars,
        // which pins a wrong length to the bar it is in.
        if (token == "|") {
            if (row % rows_per_bar != 0) throw std::invalid_argument("bar line off the bar in: " + text);
            continue;
        }
        const size_t colon = token.find(':');
        if (colon == std::string::npos) throw std::invalid_argument("bad melody token " + token);
        const std::string pitch = token.substr(0, colon);
        const int length = std::stoi(token.substr(colon + 1));
        int midi = -1;
        if (pitch != "-") {
            int pc = pitch_class(pitch.at(0));
            size_t i = 1;
            // The accidental is not wrapped into 0 to 11, so it can cross the octave: Cb4 gives 12
            // * 5 - 1 = 59, the same key as B3.
            if (pitch.at(i) == '#') pc += 1, ++i;
            else if (pitch.at(i) == 'b') pc -= 1, ++i;
            // The octave is a single digit. E5 gives 12 * (5 + 1) + 4 = 76 and A4 gives 69,
            // matching midi_frequency().
            midi = 12 * (pitch.at(i) - '0' + 1) + pc;
        }
        // Rests are stored too, because write_lead() has to act on them to silence the channel.
        notes.push_back({midi, row, length});
        row += length;
    }
    // The text need not end in a bar line, so this is also what checks the length of the last bar.
    if (row != rows_per_bar * bars_per_pattern) throw std::invalid_argument("melody is not four bars: " + text);
    return notes;
}

// --- Sections ------------------------------------------------------------

enum class Drums { none, hats_enter, light, full, build };
enum class Arp { none, eighths, sixteenths };
enum class Bass { none, long_notes, groove };

// The sections below use designated initialisers, which must follow the order of declaration.
// Moving a field here means reordering them as well.
struct Section {
    const char* chords[bars_per_pattern];
    const char* melody;  // four bars, or nullptr for a silent lead
    Drums drums;
    Arp arp;
    Bass bass;
    // Octaves added to the arpeggio; at 1 its root moves from 52..63 to 64..75.
    int arp_octave = 0;
    bool crash = false;     // cymbal on the first beat
    // Does not go with Drums::build, whose last bar already has a snare on every row, so the fill
    // would throw.
    bool fill = false;      // snare fill in the last bar
    bool fade_in = false;   // pads swell in bar by bar
    bool fade_out = false;  // everything dies away over the pattern
    // Needs row 0 free in the kick and hat channels, so it goes with Drums::none or
    // Drums::hats_enter; the other styles strike the kick there and would throw.
    bool sets_tempo = false;
};

// One pattern under construction. A cell holds one note and one effect, and note() spends the
// effect on its volume, so vibrato, slides and tempo can only go in rows where that channel starts
// no note.
class PatternWriter {
public:
    void note(Channel ch, int row, Instrument instrument, uint8_t note, int volume) {
        Cell& c = cell(ch, row);
        if (c.note || c.instrument) throw std::logic_error("two notes in one cell");
        c.note = note;
        c.instrument = instrument;
        // Volumes run from 0 to 64. The cast would wrap a negative value, so callers must keep
        // theirs in range.
        effect(ch, row, fx_set_volume, static_cast<uint8_t>(volume));
    }
    // Puts an effect where the cell has none; returns whether it did.
    bool try_effect(Channel ch, int row, uint8_t effect, uint8_t param) {
        // A parameter alone also counts as taken, because effect 0 with a parameter is an
        // arpeggio. Setting the volume to 0 still occupies the cell, through its effect number.
        Cell& c = cell(ch, row);
        if (c.effect || c.param) return false;
        c.effect = effect;
        c.param = param;
        return true;
    }
    void effect(Channel ch, int row, uint8_t effect, uint8_t param) {
        if (!try_effect(ch, row, effect, param))
            throw std::logic_error("two effects in channel " + std::to_string(ch) + " row " + std::to_string(row));
    }
    bool has_note(Channel ch, int row) const { return tracks_[ch][row].note != 0; }
    const Track& track(Channel ch) const { return tracks_[ch]; }

private:
    // Only the row is checked; the channel must be below channel_count.
    Cell& cell(Channel ch, int row) {
        if (row < 0 || row >= rows_per_track) throw std::logic_error("row out of the pattern");
        return tracks_[ch][row];
    }
    // Zeroed, because a zero note, instrument or effect is what the checks above take for empty.
    std::array<Track, channel_count> tracks_{};
};

// Falls in a straight line towards the end of the pattern. Multiplying first keeps the precision:
// 56 at row 32 gives 28, while dividing first would give 0.
int scaled(int volume, int row, bool fade_out) {
    return fade_out ? volume * (rows_per_track - row) / rows_per_track : volume;
}

// The snare channel also carries the fill and the crash, so the styles leave out whatever would
// share a cell with a fill. A channel sounds one sample at a time, so the crash lasts until the
// first snare: row 4 in the full style, row 12 in the light one.
void write_drums(PatternWriter& p, const Section& s) {
    for (int bar = 0; bar < bars_per_pattern; ++bar) {
        const int r = bar * rows_per_bar;
        const bool last_bar = bar == bars_per_pattern - 1;
        const bool fill = s.fill && last_bar;
        switch (s.drums) {
        case Drums::none: break;
        // Volumes are 18 and 12 in the third bar, then 22 and 16 in the fourth.
        case Drums::hats_enter:
            // Closed hats on the eighths in the second half, growing louder.
            if (bar >= 2)
                for (int i = 0; i < rows_per_bar; i += 2)
                    p.note(hat_channel, r + i, closed_hat, cymbal_note, (i % 4 == 0 ? 18 : 12) + 4 * (bar - 2));
            break;
        case Drums::light:
            p.note(kick_channel, r, kick, kick_note, 56);
            p.note(kick_channel, r + 8, kick, kick_note, 48);
            if (!fill) p.note(snare_channel, r + 12, snare, snare_note, 38);
            for (int i = 0; i < rows_per_bar; i += 2)
                p.note(hat_channel, r + i, closed_hat, cymbal_note, i % 4 == 0 ? 26 : 16);
            break;
        case Drums::full: {
            p.note(kick_channel, r, kick, kick_note, 64);
            p.note(kick_channel, r + 8, kick, kick_note, 58);
            p.note(kick_channel, r + 10, kick, kick_note, 44);
            // This kick lands inside the fill's four rows, so it gives way to the fill.
            if (bar % 2 == 1 && !fill) p.note(kick_channel, r + 14, kick, kick_note, 36);
            p.note(snare_channel, r + 4, snare, snare_note, 58);
            if (!fill) {
                p.note(snare_channel, r + 12, snare, snare_note, 60);
                if (bar % 2 == 0) p.note(snare_channel, r + 15, snare, snare_note, 12);
            }
            static constexpr int hat_accent[4] = {36, 18, 28, 18};
            for (int i = 0; i < rows_per_bar; ++i) {
                // In every second bar the open hat sounds on row 14 and row 15 is left empty,
                // because a closed hat in the same channel would cut it off after one row.
                if (bar % 2 == 1 && i == 14) p.note(hat_channel, r + i, open_hat, cymbal_note, 24);
                else if (!(bar % 2 == 1 && i == 15))
                    p.note(hat_channel, r + i, closed_hat, cymbal_note, hat_accent[i % 4]);
            }
            break;
        }
        case Drums::build:
            // Kick on every beat, snare from eighths to sixteenths, rising.
            for (int i = 0; i < rows_per_bar; i += 4) p.note(kick_channel, r + i, kick, kick_note, 36 + 6 * bar);
            // The third bar rises from 14 to 28 on the eighths, the fourth from 24 to 54 on every
            // row.
            if (bar == 2)
                for (int i = 0; i < rows_per_bar; i += 2) p.note(snare_channel, r + i, snare, snare_note, 14 + i);
            if (bar == 3)
                for (int i = 0; i < rows_per_bar; ++i) p.note(snare_channel, r + i, snare, snare_note, 24 + 2 * i);
            for (int i = 0; i < rows_per_bar; i += 2) p.note(hat_channel, r + i, closed_hat, cymbal_note, 12 + 3 * bar);
            break;
        }
        // Takes the last four rows of the pattern, 60 to 63.
        if (fill) {
            static constexpr int fill_volume[4] = {34, 42, 50, 60};
            for (int i = 0; i < 4; ++i) p.note(snare_channel, r + 12 + i, snare, snare_note, fill_volume[i]);
        }
    }
    if (s.crash) {
        // note() would refuse the cell anyway; this check gives the clearer message.
        if (p.has_note(snare_channel, 0)) throw std::logic_error("crash over a snare");
        p.note(snare_channel, 0, crash, cymbal_note, 36);
    }
}

void write_bass(PatternWriter& p, const Section& s, const Chord* chords) {
    if (s.bass == Bass::none) {
        // A channel goes on sounding across a pattern change, so the volume is set to 0 to end a
        // note held from the pattern before.
        p.effect(bass_channel, 0, fx_set_volume, 0);
        return;
    }
    struct Step {
        int row, length, interval, volume;
    };
    // Rows are counted within the bar and intervals are semitones above the root. Over Am, with
    // its root at 33, the bar plays 33, 33, 33, 40, 45, 33. The first step ends at row 5 with the
    // next at 6, which makes the only gap.
    static constexpr Step groove[] = {{0, 5, 0, 64},  {6, 2, 0, 50},   {8, 2, 0, 56},
                                      {10, 2, 7, 50}, {12, 2, 12, 52}, {14, 2, 0, 48}};
    static constexpr Step long_note[] = {{0, 16, 0, 56}};
    const Step* steps = s.bass == Bass::groove ? groove : long_note;
    const int count = s.bass == Bass::groove ? 6 : 1;
    for (int bar = 0; bar < bars_per_pattern; ++bar) {
        const int root = place(chords[bar].root, 28);  // E1 .. D#2
        // A repeated chord keeps the long note sounding instead of striking it again. The groove
        // is struck in every bar, whatever the chords.
        if (s.bass == Bass::long_notes && bar > 0 && chords[bar] == chords[bar - 1]) continue;
        for (int i = 0; i < count; ++i) {
            const Step& st = steps[i];
            const int row = bar * rows_per_bar + st.row;
            p.note(bass_channel, row, bass, note_for(bass, root + st.interval), scaled(st.volume, row, s.fade_out));
            // A gap before the next step is silence (the bass is staccato there).
            const int next_step = i + 1 < count ? steps[i + 1].row : rows_per_bar;
            // A step that runs right up to the next one needs no cut, and a cut there would take
            // the effect cell the next note needs for its volume.
            if (st.row + st.length < next_step) p.effect(bass_channel, row + st.length, fx_set_volume, 0);
        }
    }
    // Scaling the struck notes is not enough when one note is held for bars, so the free rows
    // carry the fade. It starts from 56, the volume of the long note, and must run after the
    // notes, whose cells it leaves alone.
    if (s.fade_out)
        for (int row = 1; row < rows_per_track; ++row)
            p.try_effect(bass_channel, row, fx_set_volume, static_cast<uint8_t>(scaled(56, row, true)));
}

// Both pads are placed at or above MIDI note 57, so chord changes move them by small steps within
// one octave, 57 to 68, instead of following the root.
void write_pads(PatternWriter& p, const Section& s, const Chord* chords) {
    static constexpr int swell[bars_per_pattern] = {16, 22, 28, 34};
    for (int bar = 0; bar < bars_per_pattern; ++bar) {
        if (bar > 0 && chords[bar] == chords[bar - 1]) continue;  // held over
        const int row = bar * rows_per_bar;
        // The high pad is set 4 lower below. The quietest start of a bar in a fade is 34 * 16 / 64
        // = 8, which leaves it at 4, still above zero.
        const int volume = s.fade_in ? swell[bar] : scaled(34, row, s.fade_out);
        p.note(low_pad_channel, row, pad, note_for(pad, place(chords[bar].third(), 57)), volume);
        p.note(high_pad_channel, row, pad, note_for(pad, place(chords[bar].fifth(), 57)), volume - 4);
        // The chord breathes out in the row before the next one.
        const int next = row + rows_per_bar;
        // The first test also guards the second: after the last bar there is no chords[bar + 1] to
        // read.
        if (next < rows_per_track && !(chords[bar + 1] == chords[bar])) {
            // The low digit slides the volume down by 2 on each tick after the first: five steps
            // at speed 6, so 34 ends the row at 24.
            p.effect(low_pad_channel, next - 1, fx_volume_slide, 0x02);
            p.effect(high_pad_channel, next - 1, fx_volume_slide, 0x02);
        }
    }
    // Held chords have no new notes to scale, so the fade is written into the rows between,
    // skipping cells that already have an effect.
    if (s.fade_out)
        for (int row = 1; row < rows_per_track; ++row)
            for (Channel ch : {low_pad_channel, high_pad_channel})
                p.try_effect(ch, row, fx_set_volume, static_cast<uint8_t>(scaled(34, row, true)));
}

// A4:12 starting at row 48 and followed by a rest shows the layout: volume at 48, vibrato on rows
// 50 to 58, a slide down on 59 and silence from 60. The vibrato stops one row early to leave the
// last cell free for the slide.
void write_lead(PatternWriter& p, const Section& s) {
    if (!s.melody) {
        p.effect(lead_channel, 0, fx_set_volume, 0);
        return;
    }
    const std::vector<MelodyNote> notes = parse_melody(s.melody);
    for (size_t i = 0; i < notes.size(); ++i) {
        const MelodyNote& n = notes[i];
        if (n.midi < 0) {
            // Without this the last note would sound on through the rest.
            p.effect(lead_channel, n.start, fx_set_volume, 0);
            continue;
        }
        const bool downbeat = n.start % rows_per_bar == 0;
        p.note(lead_channel, n.start, lead, note_for(lead, n.midi), scaled(downbeat ? 48 : 44, n.start, s.fade_out));
        // Long notes sing: vibrato from their third row.
        if (n.length >= 6)
            for (int r = n.start + 2; r < n.start + n.length - 1; ++r) p.effect(lead_channel, r, fx_vibrato, 0x51);
        // Before a rest the note dies away over its last row.
        const bool rest_follows = i + 1 < notes.size() && notes[i + 1].midi < 0;
        // A note of one row is left out, because its only cell already holds its volume. A note
        // that ends the melody gets no slide, since only rests within this pattern are seen.
        if (rest_follows && n.length >= 2) p.effect(lead_channel, n.start + n.length - 1, fx_volume_slide, 0x04);
    }
}

void write_arp(PatternWriter& p, const Section& s, const Chord* chords) {
    // Writes nothing at all, so unlike the bass and the lead this channel is not silenced.
    if (s.arp == Arp::none) return;
    static constexpr int sixteenth_order[6] = {0, 1, 2, 3, 2, 1};  // six against four
    static constexpr int eighth_order[8] = {0, 2, 3, 2, 1, 2, 3, 2};
    static constexpr int sixteenth_accent[4] = {30, 18, 24, 18};
    for (int row = 0; row < rows_per_track; ++row) {
        const Chord& c = chords[row / rows_per_bar];
        const int root = place(c.root, 52) + 12 * s.arp_octave;  // E3 .. D#4
        // Rising chord tones from the root to its octave. Am gives 57, 60, 64, 69.
        const int tones[4] = {root, place(c.third(), root), place(c.fifth(), root), root + 12};
        int tone, volume;
        // The figure of six counts rows from the start of the pattern, so it shifts against the
        // bars: row 16 is step 4, and the second bar opens on the fifth, not the root. The eighths
        // figure lasts exactly one bar and opens each on the root.
        if (s.arp == Arp::sixteenths) {
            tone = tones[sixteenth_order[row % 6]];
            volume = sixteenth_accent[row % 4];
        } else {
            if (row % 2) continue;
            tone = tones[eighth_order[(row / 2) % 8]];
            volume = row % 4 == 0 ? 30 : 22;
        }
        p.note(arp_channel, row, pluck, note_for(pluck, tone), scaled(volume, row, s.fade_out));
    }
}

// Every chord is parsed before anything is written, because the bass and pads compare neighbouring
// bars. The tempo comes last and uses two channels, since speed and tempo are separate effects and
// a cell has room for one.
std::array<Track, channel_count> write_section(const Section& s) {
    Chord chords[bars_per_pattern];
    for (int bar = 0; bar < bars_per_pattern; ++bar) chords[bar] = parse_chord(s.chords[bar]);
    PatternWriter p;
    write_drums(p, s);
    write_bass(p, s, chords);
    write_pads(p, s, chords);
    write_lead(p, s);
    write_arp(p, s, chords);
    if (s.sets_tempo) {
        p.effect(kick_channel, 0, fx_speed, ticks_per_row);
        p.effect(hat_channel, 0, fx_speed, beats_per_minute);
    }
    std::array<Track, channel_count> tracks;
    for (int ch = 0; ch < channel_count; ++ch) tracks[ch] = p.track(static_cast<Channel>(ch));
    return tracks;
}

// --- The score -----------------------------------------------------------

// Theme: a hook that climbs to the fifth and falls back, answered a bar later.
constexpr const char* theme_a1 =
    "-:2 E5:2 A5:4 G5:2 E5:2 D5:2 E5:2 | C5:6 A4:2 C5:2 D5:2 E5:4 | "
    "G5:4 E5:2 C5:2 D5:2 E5:2 G5:2 E5:2 | D5:8 B4:4 -:4";
constexpr const char* theme_a2 =
    "-:2 E5:2 A5:4 G5:2 E5:2 D5:2 E5:2 | C5:6 A4:2 C5:2 D5:2 F5:4 | "
    "D5:4 B4:2 G4:2 B4:2 D5:2 G5:4 | E5:4 C5:2 B4:2 A4:6 -:2";
// Second strain over the subdominant, turning on the major dominant.
constexpr const char* theme_b1 =
    "F5:4 E5:2 D5:2 A4:4 D5:4 | C5:4 B4:2 A4:2 E5:8 | "
    "F5:4 E5:2 D5:2 C5:4 A4:4 | B4:4 C5:2 B4:2 G#4:6 -:2";
constexpr const char* theme_b2 =
    "A5:4 F5:2 D5:2 E5:2 F5:2 A5:4 | G5:4 E5:2 C5:2 E5:8 | "
    "D5:4 C5:2 B4:2 G#4:4 B4:4 | A4:12 -:4";
// Variation: the hook an octave up, in dotted rhythm.
constexpr const char* variation_1 =
    "A5:3 G5:3 E5:2 -:2 E5:2 G5:2 A5:2 | C6:3 A5:3 F5:2 -:4 E5:2 F5:2 | "
    "G5:3 E5:3 C5:2 -:2 C5:2 D5:2 E5:2 | D5:8 -:4 B4:2 D5:2";
constexpr const char* variation_2 =
    "A5:3 G5:3 E5:2 -:2 E5:2 G5:2 A5:2 | C6:3 A5:3 F5:2 -:4 A5:2 C6:2 | "
    "B5:3 G5:3 D5:2 -:2 D5:2 E5:2 G5:2 | A5:12 -:4";
// The second strain once more, an octave higher: the climax of the return.
constexpr const char* climax_b1 =
    "F5:4 A5:2 D6:2 C6:4 A5:4 | C6:4 B5:2 A5:2 E5:8 | "
    "F5:4 A5:2 C6:2 B5:4 A5:4 | G#5:4 A5:2 B5:2 E5:6 -:2";
constexpr const char* climax_b2 =
    "A5:4 C6:2 B5:2 A5:4 E5:4 | G5:4 F5:2 E5:2 C5:8 | "
    "D5:4 E5:2 F5:2 G#5:4 B5:4 | A5:12 -:4";
constexpr const char* break_line = "A4:8 C5:8 | B4:8 D5:8 | E5:16 | G#4:8 B4:4 -:4";
// The lead falls silent at row 24; the rests after it merely set the volume to 0 again.
constexpr const char* outro_line = "-:2 E5:2 A5:4 G5:2 E5:2 D5:2 E5:2 | C5:6 A4:2 -:8 | -:16 | -:16";

// The only section that sets the tempo, so it has to come first in the order. Its hats start at
// row 32, which leaves row 0 free for the two effects.
const Section intro_1{.chords = {"Am", "F", "C", "G"},
                      .melody = nullptr,
                      .drums = Drums::hats_enter,
                      .arp = Arp::none,
                      .bass = Bass::none,
                      .fade_in = true,
                      .sets_tempo = true};
const Section intro_2{.chords = {"Am", "F", "C", "G"},
                      .melody = nullptr,
                      .drums = Drums::light,
                      .arp = Arp::eighths,
                      .bass = Bass::long_notes,
                      .fill = true};
const Section theme_1{.chords = {"Am", "F", "C", "G"},
                      .melody = theme_a1,
                      .drums = Drums::full,
                      .arp = Arp::eighths,
                      .bass = Bass::groove,
                      .crash = true};
const Section theme_2{.chords = {"Am", "F", "G", "Am"},
                      .melody = theme_a2,
                      .drums = Drums::full,
                      .arp = Arp::eighths,
                      .bass = Bass::groove};
const Section theme_3{.chords = {"Dm", "Am", "F", "E"},
                      .melody = theme_b1,
                      .drums = Drums::full,
                      .arp = Arp::eighths,
                      .bass = Bass::groove};
const Section theme_4{.chords = {"Dm", "Am", "E", "Am"},
                      .melody = theme_b2,
                      .drums = Drums::full,
                      .arp = Arp::eighths,
                      .bass = Bass::groove,
                      .fill = true};
const Section variation_a{.chords = {"Am", "F", "C", "G"},
                          .melody = variation_1,
                          .drums = Drums::full,
                          .arp = Arp::sixteenths,
                          .bass = Bass::groove,
                          .crash = true};
const Section variation_b{.chords = {"Am", "F", "G", "Am"},
                          .melody = variation_2,
                          .drums = Drums::full,
                          .arp = Arp::sixteenths,
                          .bass = Bass::groove,
                          .fill = true};
const Section break_1{.chords = {"F", "G", "Em", "Am"},
                      .melody = nullptr,
                      .drums = Drums::none,
                      .arp = Arp::sixteenths,
                      .bass = Bass::long_notes,
                      .crash = true};
// The repeated E lets the pads and bass hold through the last two bars while the snare builds.
const Section break_2{.chords = {"F", "G", "E", "E"},
                      .melody = break_line,
                      .drums = Drums::build,
                      .arp = Arp::sixteenths,
                      .bass = Bass::long_notes};
// Repeats the melody and chords of theme_1 with a denser arpeggio an octave higher.
const Section return_1{.chords = {"Am", "F", "C", "G"},
                       .melody = theme_a1,
                       .drums = Drums::full,
                       .arp = Arp::sixteenths,
                       .bass = Bass::groove,
                       .arp_octave = 1,
                       .crash = true};
const Section return_2{.chords = {"Am", "F", "G", "Am"},
                       .melody = theme_a2,
                       .drums = Drums::full,
                       .arp = Arp::sixteenths,
                       .bass = Bass::groove,
                       .arp_octave = 1};
const Section return_3{.chords = {"Dm", "Am", "F", "E"},
                       .melody = climax_b1,
                       .drums = Drums::full,
                       .arp = Arp::sixteenths,
                       .bass = Bass::groove};
const Section return_4{.chords = {"Dm", "Am", "E", "Am"},
                       .melody = climax_b2,
                       .drums = Drums::full,
                       .arp = Arp::sixteenths,
                       .bass = Bass::groove,
                       .fill = true};
const Section outro_1{.chords = {"Am", "F", "C", "G"},
                      .melody = outro_line,
                      .drums = Drums::light,
                      .arp = Arp::eighths,
                      .bass = Bass::long_notes,
                      .crash = true};
// One chord for all four bars means the pads and bass are struck once, at row 0, and then fade row
// by row. The arpeggio fades through the volumes of its own notes, from 30 at row 0 to 15 at row
// 32.
const Section outro_2{.chords = {"Am", "Am", "Am", "Am"},
                      .melody = nullptr,
                      .drums = Drums::none,
                      .arp = Arp::eighths,
                      .bass = Bass::long_notes,
                      .fade_out = true};

// Listing a section again replays its pattern and adds no new one.
const Section* const song_order[] = {&intro_1,     &intro_2,     &theme_1, &theme_2, &theme_3,  &theme_4,
                                     &variation_a, &variation_b, &break_1, &break_2, &return_1, &return_2,
                                     &return_3,    &return_4,    &outro_1, &outro_2};

// Stereo: drums and bass near the middle, pads wide, lead just off centre.
constexpr uint8_t channel_pan[channel_count] = {8, 6, 10, 8, 3, 12, 7, 10};

}  // namespace

Module compose_kalv() {
    Module m;
    m.song_name = "Kalv";
    m.channels = channel_count;
    // All positions start at the middle value, then the eight used channels take theirs from the
    // table, which is in the order of Channel.
    m.pan.fill(8);
    for (int ch = 0; ch < channel_count; ++ch) m.pan[ch] = channel_pan[ch];
    m.samples = make_samples();
    // Grows in step with m.patterns, so an index here is also the pattern number. Sections are
    // matched by address, not by content.
    std::vector<const Section*> written;
    for (const Section* s : song_order) {
        size_t index = 0;
        while (index < written.size() && written[index] != s) ++index;
        if (index == written.size()) {
            const auto tracks = write_section(*s);
            // Channels beyond the eight keep 0, which the MTM format takes as the empty track.
            std::array<uint16_t, max_channels> pattern{};
            for (int ch = 0; ch < channel_count; ++ch) pattern[ch] = intern_track(m, tracks[ch]);
            m.patterns.push_back(pattern);
            written.push_back(s);
        }
        m.orders.push_back(static_cast<uint8_t>(index));
    }
    // The comment is kept in lines of 40 bytes, each ending in a zero.
    for (const char* line : {"Kalv: music for the invitation intro.", "Written note by note by mtm_composer."}) {
        std::string text(line);
        // Pads both 37-character lines with three zeros. A line may have at most 39 characters;
        // from 40 on, resize() leaves no room for the closing zero or cuts the text.
        text.resize(40, '\0');
        m.comment += text;
    }
    return m;
}

std::vector<uint8_t> kalv_file() { return write_module(compose_kalv()); }

}  // namespace mtm
