// What the inspector shows of one frame, for any frontend that draws it (the
// window's, the page's) and for --inspect: the DAC's entries, the four
// planes of video memory with the part on screen, the registers by unit,
// the frame's port accesses and interrupts with the beam's place at each,
// how the frame's time went, the music's place, and the pixel under a point.
//
// An inspection is of the frame as it was shown: the VGA as it stood at the
// retrace that announced it (the trace's `start` and `dac` are its start
// address and palette); the accesses are those between the retrace before
// and that one, told by the bus's tap when one is attached.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/core/program_music.h"
#include "host/core/vga_registers.h"
#include "pc/bus_tap.h"
#include "pc/sinks.h"
#include "pc/vga.h"

namespace host {

struct DacEntry {
    std::array<std::uint8_t, 3> six{};    // red, green, blue as the DAC holds them (0..63)
    std::array<std::uint8_t, 3> eight{};  // as the monitor shows them (0..255)
    bool changed = false;                 // since the frame before
};

// The part of each plane the frame shows: `lines` lines of `bytes_per_line`
// bytes, the first at `start`, each `pitch` bytes after the one above
// (wrapping at 64 KB).
struct OnScreen {
    std::uint32_t start = 0;
    std::uint32_t pitch = 0;
    std::uint32_t bytes_per_line = 0;
    int lines = 0;
};

struct InspectedAccess {
    double us = 0;        // after the frame's first retrace (the first read of a poll)
    double until_us = 0;  // a poll's last read; `us` otherwise
    pc::BeamPlace beam;   // at `us`
    std::uint16_t port = 0;
    std::uint16_t value = 0;
    std::uint8_t width = 8;
    bool write = false;
    std::uint32_t reads = 1;  // a poll's reads
    bool poll = false, continued = false, open = false;
    std::string unit;  // "DAC", "CRTC", ... (empty: a port no unit of ours answers)
    // The register it reached ("Map Mask", "DAC entry 12 red"), followed
    // from the index ports as they stood at the frame before; empty where
    // that is not known (an index not yet written, with no frame before).
    std::string register_name;
};

struct InspectedInterrupt {
    double us = 0, until_us = 0;
    pc::BeamPlace beam;
    int line = 0;
    std::string device;  // "timer", "keyboard", "sound card" (empty: nothing wired)
    bool continued = false, open = false;
};

// How the frame's time went, in microseconds: each share of the whole.
struct FrameTime {
    double frame = 0;       // from the retrace before to this one
    double work = 0;        // the program's own
    double interrupts = 0;  // in the handlers
    double polls = 0;       // polling ports (the retrace polls of input status #1)
    double idle = 0;        // halted until the next interrupt (the timer waits)
    double key_wait = 0;    // in the BIOS's wait for a key
};

// The pixel at a point of the frame (320x200 in 256 colours, 640x480 in 16,
// 640x400 in text).
struct InspectedPixel {
    int x = 0, y = 0;
    int colour = 0;  // the DAC entry it shows
    DacEntry entry;
    int plane = 0;              // 256 colours: the plane; 16 colours: -1 (all four, one bit each); text: -1
    std::uint32_t address = 0;  // the offset in the planes (text: in text memory, of the character)
};

struct FrameInspection {
    pc::FrameInfo info;
    std::array<DacEntry, 256> dac{};
    bool has_previous = false;  // changes are marked against the frame before
    std::array<std::vector<std::uint8_t>, 4> planes;
    OnScreen on_screen;
    std::vector<RegisterUnit> registers;
    bool tapped = false;  // the accesses, interrupts and time were recorded
    std::vector<InspectedAccess> accesses;
    std::vector<InspectedInterrupt> interrupts;
    FrameTime time;
    std::optional<MusicState> music;
    // Kept to answer pixel_at().
    std::array<std::uint8_t, 768> dac6{};
    std::array<std::uint8_t, 0x15> attribute{};
    std::vector<std::uint8_t> text;  // text memory, for a text frame
    int width = 320, height = 200;

    // The pixel at (x, y) of the frame, or nothing outside it.
    std::optional<InspectedPixel> pixel_at(int x, int y) const;
};

// The name of the unit that answers `port` ("DAC", "CRTC", ...), or empty.
std::string unit_of_port(std::uint16_t port);

// Inspects frames in order: each inspection marks what changed since the
// frame before it saw.
class Inspector {
public:
    // Notes the frame without inspecting it, so that an inspection of the
    // frame after it marks changes against it. Cheap: the palette and registers only.
    void pass(const pc::FrameInfo& info, const pc::Vga& vga);
    // The frame as shown; `tap` is the frame the bus's tap closed at its
    // retrace (none: no accesses), `music` what the program's player says.
    FrameInspection inspect(const pc::FrameInfo& info, const pc::Vga& vga, const pc::TapFrame* tap,
                            std::optional<MusicState> music);
    // Forgets the frame before (a seek starts the run again).
    void forget() { previous_.reset(); }

private:
    struct Seen {
        std::uint64_t frame;
        std::array<std::uint8_t, 768> dac;
        VgaRegisterValues registers;
        VgaIndexState indices;
    };
    std::optional<Seen> previous_;
};

}  // namespace host
