/*
 * Writes a frame's inspection as one line of JSON, built by appending to a single string. The
 * small writer class places the commas, while `inspection_json()` walks the inspection in a fixed
 * order and must itself pair each opening bracket with its closing one. Parts that a frame may
 * lack are either null, as with time and music, or left out, as with the files and a field's
 * meaning.
 */
#include "host/core/probe_json.h"

#include <cstdio>

namespace host {

namespace {

// Appends JSON piece by piece; calls return the object so that they chain. One flag is enough for
// commas at any depth: `open('{').key("a").number(1).key("b").number(2).close('}')` gives
// {"a":1,"b":2}. Nesting is not checked.
class Json {
public:
    std::string text;

    Json& raw(std::string_view s) {
        text += s;
        return *this;
    }
    // The name is written unescaped, so it must hold no quote or backslash; the callers here pass
    // literals. Setting `fresh_` afterwards keeps a comma from landing between the colon and the
    // value.
    Json& key(std::string_view k) {
        comma();
        text += '"';
        text += k;
        text += "\":";
        fresh_ = true;
        return *this;
    }
    Json& string(std::string_view s) {
        comma();
        text += '"';
        for (const char c : s) {
            // A quote or backslash would otherwise end the string early or change the character
            // after it.
            if (c == '"' || c == '\\') text += '\\';
            text += c;
        }
        text += '"';
        return *this;
    }
    Json& number(long long n) {
        comma();
        text += std::to_string(n);
        return *this;
    }
    Json& microseconds(double us) {
        comma();
        char b[32];
        // Three decimals keep nanoseconds: 12.5 is written as 12.500.
        std::snprintf(b, sizeof b, "%.3f", us);
        text += b;
        return *this;
    }
    Json& boolean(bool b) {
        comma();
        text += b ? "true" : "false";
        return *this;
    }
    Json& null() {
        comma();
        text += "null";
        return *this;
    }
    Json& open(char c) {
        comma();
        text += c;
        fresh_ = true;
        return *this;
    }
    // No comma goes before a closing bracket. Clearing `fresh_` makes the next element take one
    // even after an empty list, which `open()` had left fresh.
    Json& close(char c) {
        text += c;
        fresh_ = false;
        return *this;
    }

private:
    void comma() {
        if (!fresh_) text += ',';
        fresh_ = false;
    }
    // True when the next item must have no comma before it: at the very start, after an opening
    // bracket and after a key.
    bool fresh_ = true;
};

std::string hex_port(unsigned port) {
    char b[8];
    std::snprintf(b, sizeof b, "%x", port);
    return b;
}

// Adds two members to the object already open, so the caller must be between its `{` and `}`.
void beam(Json& j, const pc::BeamPlace& b) {
    j.key("line").number(b.line);
    j.key("dot").number(b.dot);
}

}  // namespace

// Twelve notes to an octave, counted from 0: 48 is "C-4" and 61 is "C#5", as 61 % 12 = 1 and 61 /
// 12 = 5. Negative notes return early, since their remainder could index before the table.
std::string note_name(int note) {
    if (note < 0) return {};
    static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    return names[note % 12] + std::to_string(note / 12);
}

std::string inspection_json(const FrameInspection& f, const InspectionFiles* files) {
    Json j;
    j.open('{');
    j.key("frame").number(static_cast<long long>(f.info.number));
    j.key("us").number(static_cast<long long>(f.info.time_us));
    j.key("mode").string(f.info.mode == pc::FrameMode::graphics ? "graphics" : "text");
    j.key("start").number(f.info.start);
    {
        static constexpr char hex[] = "0123456789abcdef";
        std::string digits;
        // Two digits for each byte, high half first, keep the string at a fixed width per value:
        // 63 becomes "3f" and 5 becomes "05".
        for (const std::uint8_t c : f.dac6) {
            digits += hex[c >> 4];
            digits += hex[c & 15];
        }
        j.key("dac").string(digits);
    }
    // Without a previous frame there is nothing to compare with; this tells a reader whether the
    // "changed" flags below mean anything.
    j.key("changes_marked").boolean(f.has_previous);
    j.key("palette").open('[');
    for (std::size_t i = 0; i < f.dac.size(); ++i) {
        const DacEntry& e = f.dac[i];
        j.open('{').key("index").number(static_cast<long long>(i));
        j.key("rgb6").open('[').number(e.six[0]).number(e.six[1]).number(e.six[2]).close(']');
        j.key("rgb8").open('[').number(e.eight[0]).number(e.eight[1]).number(e.eight[2]).close(']');
        j.key("changed").boolean(e.changed).close('}');
    }
    j.close(']');
    j.key("on_screen").open('{');
    j.key("start").number(f.on_screen.start);
    j.key("pitch").number(f.on_screen.pitch);
    j.key("bytes_per_line").number(f.on_screen.bytes_per_line);
    j.key("lines").number(f.on_screen.lines);
    j.close('}');

    // Two levels share the name "registers": the outer list holds units, and each unit holds its
    // own registers.
    j.key("registers").open('[');
    for (const RegisterUnit& u : f.registers) {
        j.open('{').key("unit").string(u.name).key("ports").string(u.ports);
        j.key("registers").open('[');
        for (const InspectedRegister& r : u.registers) {
            j.open('{').key("index").number(r.index).key("name").string(r.name).key("value").number(r.value);
            j.key("changed").boolean(r.changed);
            j.key("fields").open('[');
            for (const RegisterField& fd : r.fields) {
                j.open('{')
                    .key("name")
                    .string(fd.name)
                    .key("first_bit")
                    .number(fd.first_bit)
                    .key("bits")
                    .number(fd.bits);
                j.key("value").number(fd.value);
                // The member is missing, not empty, when a value has no meaning to tell.
                if (!fd.meaning.empty()) j.key("meaning").string(fd.meaning);
                j.close('}');
            }
            j.close(']').close('}');
        }
        j.close(']');
        j.key("derived").open('[');
        for (const DerivedValue& d : u.derived)
            j.open('{').key("name").string(d.name).key("value").number(d.value).key("changed").boolean(d.changed).close(
                '}');
        j.close(']').close('}');
    }
    j.close(']');

    // The two lists below are written either way, so a reader needs this to tell a frame without
    // accesses from one that was not tapped.
    j.key("tapped").boolean(f.tapped);
    j.key("accesses").open('[');
    for (const InspectedAccess& a : f.accesses) {
        j.open('{').key("us").microseconds(a.us);
        beam(j, a.beam);
        // Ports are hexadecimal strings without a prefix, such as "3c8", whereas values are plain
        // decimal numbers.
        j.key("port").string(hex_port(a.port));
        j.key("unit").string(a.unit);
        j.key("register").string(a.register_name);
        j.key("dir").string(a.write ? "out" : "in");
        j.key("value").number(a.value);
        j.key("width").number(a.width);
        // One entry can stand for a run of reads; only such an entry has a count and an end time.
        if (a.poll) {
            j.key("reads").number(a.reads).key("until_us").microseconds(a.until_us);
            j.key("continued").boolean(a.continued).key("open").boolean(a.open);
        }
        j.close('}');
    }
    j.close(']');
    j.key("interrupts").open('[');
    for (const InspectedInterrupt& i : f.interrupts) {
        j.open('{').key("us").microseconds(i.us).key("until_us").microseconds(i.until_us);
        beam(j, i.beam);
        // The interrupt's line goes out as "irq" because `beam()` has already used "line" in this
        // object for the screen line.
        j.key("irq").number(i.line).key("device").string(i.device);
        j.key("continued").boolean(i.continued).key("open").boolean(i.open).close('}');
    }
    j.close(']');
    if (f.tapped) {
        j.key("time").open('{');
        j.key("frame_us").microseconds(f.time.frame);
        j.key("work_us").microseconds(f.time.work);
        j.key("interrupts_us").microseconds(f.time.interrupts);
        j.key("polls_us").microseconds(f.time.polls);
        j.key("idle_us").microseconds(f.time.idle);
        j.key("key_wait_us").microseconds(f.time.key_wait);
        j.close('}');
    } else {
        // Null rather than zeros, which would read as measured times.
        j.key("time").null();
    }

    if (f.music) {
        j.key("music").open('{');
        j.key("order").number(f.music->order).key("pattern").number(f.music->pattern).key("row").number(f.music->row);
        j.key("speed").number(f.music->speed).key("tempo").number(f.music->tempo);
        j.key("channels").open('[');
        for (const MusicChannel& c : f.music->channels)
            j.open('{')
                .key("instrument")
                .number(c.instrument)
                .key("note")
                .string(note_name(c.note))
                .key("volume")
                .number(c.volume)
                .close('}');
        j.close(']').close('}');
    } else {
        j.key("music").null();
    }
    if (files) {
        j.key("files").open('{').key("planes").open('[');
        for (const std::string& p : files->planes) j.string(p);
        j.close(']').key("beam").string(files->beam).close('}');
    }
    j.close('}');
    j.text += '\n';
    return j.text;
}

}  // namespace host
