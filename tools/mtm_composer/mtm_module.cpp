/*
 * Turns a module held in memory into the bytes of its file. Tracks enter the module through
 * intern_track, which hands back the numbers that patterns use; write_module then checks the whole
 * structure's counts and references before it emits anything, and the fields of each sample and
 * cell as it reaches them. Output runs strictly front to back through one ByteWriter, so the order
 * of the writes is the file layout. A failed check throws, and the caller gets no partial image.
 */
#include "tools/mtm_composer/mtm_module.h"

#include <stdexcept>

namespace mtm {
namespace {

// Values are cut to the width written without complaint, so callers must check ranges first. Words
// go out low byte first: 0x1234 becomes 34 12.
class ByteWriter {
public:
    void byte(uint32_t v) { out_.push_back(static_cast<uint8_t>(v)); }
    void word(uint32_t v) {
        byte(v & 0xFF);
        byte(v >> 8);
    }
    void dword(uint32_t v) {
        word(v & 0xFFFF);
        word(v >> 16);
    }
    // A fixed-size text field, padded with zero bytes.
    void text(const std::string& s, size_t size) {
        // A text that fills its field exactly is accepted and gets no terminating zero; "MTM" in
        // three bytes relies on this.
        if (s.size() > size) throw std::invalid_argument("text field too long: " + s);
        for (size_t i = 0; i < size; ++i) byte(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
    std::vector<uint8_t> take() { return std::move(out_); }

private:
    std::vector<uint8_t> out_;
};

bool is_empty(const Track& track) {
    for (const Cell& c : track)
        if (!(c == Cell{})) return false;
    return true;
}

void check(bool ok, const char* what) {
    if (!ok) throw std::invalid_argument(what);
}

}  // namespace

// Finds duplicates by comparing against each stored track in turn. Numbers are index + 1 because 0
// stands for the empty track, and they stay valid only while stored tracks keep their positions.
uint16_t intern_track(Module& module, const Track& track) {
    if (is_empty(track)) return 0;
    for (size_t i = 0; i < module.tracks.size(); ++i)
        if (module.tracks[i] == track) return static_cast<uint16_t>(i + 1);
    // Tested before the push, so the highest number handed out is 65535, which still fits a word.
    check(module.tracks.size() < 0xFFFF, "too many tracks");
    module.tracks.push_back(track);
    return static_cast<uint16_t>(module.tracks.size());
}

std::vector<uint8_t> write_module(const Module& module) {
    check(module.channels >= 1 && module.channels <= max_channels, "channel count out of range");
    check(!module.samples.empty() && module.samples.size() <= max_samples, "sample count out of range");
    // The header stores the count minus one in a byte, hence 256 and not 255, and hence no empty
    // list.
    check(!module.patterns.empty() && module.patterns.size() <= 256, "pattern count out of range");
    check(!module.orders.empty() && module.orders.size() <= 128, "order count out of range");
    check(module.comment.size() <= 0xFFFF, "comment too long");
    for (uint8_t order : module.orders) check(order < module.patterns.size(), "order names a missing pattern");
    for (const auto& pattern : module.patterns)
        for (uint16_t t : pattern) check(t <= module.tracks.size(), "pattern names a missing track");

    ByteWriter w;
    w.text("MTM", 3);
    w.byte(0x10);  // version 1.0
    w.text(module.song_name, 20);
    w.word(static_cast<uint32_t>(module.tracks.size()));
    w.byte(static_cast<uint32_t>(module.patterns.size() - 1));
    w.byte(static_cast<uint32_t>(module.orders.size() - 1));
    w.word(static_cast<uint32_t>(module.comment.size()));
    w.byte(static_cast<uint32_t>(module.samples.size()));
    w.byte(0);  // attribute: 8-bit samples
    w.byte(rows_per_track);
    w.byte(static_cast<uint32_t>(module.channels));
    for (uint8_t p : module.pan) {
        check(p <= 15, "pan position out of range");
        w.byte(p);
    }

    for (const Sample& s : module.samples) {
        check(s.volume <= 64, "sample volume out of range");
        // With loop_end 0 this also forces loop_start to 0.
        check(s.loop_end <= s.data.size() && s.loop_start <= s.loop_end, "sample loop out of range");
        w.text(s.name, 22);
        w.dword(static_cast<uint32_t>(s.data.size()));
        w.dword(s.loop_start);
        w.dword(s.loop_end);
        w.byte(static_cast<uint8_t>(s.finetune));
        w.byte(s.volume);
        w.byte(0);
    }

    for (size_t i = 0; i < 128; ++i) w.byte(i < module.orders.size() ? module.orders[i] : 0);

    for (const Track& track : module.tracks) {
        for (const Cell& c : track) {
            check(c.note <= 63 && c.instrument <= 63 && c.effect <= 15, "cell field out of range");
            // Note 37, instrument 18, effect 12 pack to 0x95, 0x2C: the instrument's top two bits
            // share the first byte with the note.
            w.byte(static_cast<uint32_t>(c.note << 2 | c.instrument >> 4));
            w.byte(static_cast<uint32_t>((c.instrument & 0xF) << 4 | c.effect));
            w.byte(c.param);
        }
    }

    // All 32 slots are written, however many channels play.
    for (const auto& pattern : module.patterns)
        for (uint16_t t : pattern) w.word(t);

    for (char ch : module.comment) w.byte(static_cast<uint8_t>(ch));
    for (const Sample& s : module.samples)
        for (uint8_t b : s.data) w.byte(b);
    return w.take();
}

}  // namespace mtm
