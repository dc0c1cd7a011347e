// The small interfaces through which the emulated PC meets the real computer.
// The host implements them; tests implement them with recorders.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "pc/key_source.h"

namespace pc {

class Vga;

enum class FrameMode { graphics, text };

// A frame the display has just finished scanning out, announced at the start
// of the vertical retrace that follows it.
struct FrameInfo {
    std::uint64_t number = 0;   // 0 = first frame scanned out after the start
    std::uint64_t time_us = 0;  // virtual time of the retrace
    FrameMode mode = FrameMode::graphics;
    std::uint16_t start = 0;  // CRTC start address the frame was shown from
};

// Receives every frame as it is shown. The VGA passed in stands exactly as it
// did when the frame was scanned out; a sink that wants pixels asks it with
// Vga::scan_out (nothing is rendered for a sink that does not ask).
class DisplaySink {
public:
    virtual ~DisplaySink() = default;
    virtual void frame_shown(const FrameInfo& info, const Vga& vga) = 0;
};

// The DOS console's output: what DOS prints. (Keys come from a KeySource.)
class Console {
public:
    virtual ~Console() = default;
    // Code page 437 bytes as DOS prints them (CR LF line ends).
    virtual void write(std::span<const std::uint8_t> cp437) = 0;
};

// Audio produced in virtual time: interleaved signed 16-bit samples.
struct AudioFormat {
    int rate = 44100;
    int channels = 2;
    bool operator==(const AudioFormat&) const = default;
};

class AudioSink {
public:
    virtual ~AudioSink() = default;
    // A block of samples that starts playing at virtual time `time_us`: the
    // DAC plays each block from the moment it is handed over.
    virtual void samples(const AudioFormat& format, std::span<const std::int16_t> interleaved,
                         std::uint64_t time_us) = 0;
};

// Sinks that drop everything: the defaults of a bare machine.
class NullDisplay final : public DisplaySink {
public:
    void frame_shown(const FrameInfo&, const Vga&) override {}
};

class NullConsole final : public Console {
public:
    void write(std::span<const std::uint8_t>) override {}
};

class NullAudio final : public AudioSink {
public:
    void samples(const AudioFormat&, std::span<const std::int16_t>, std::uint64_t) override {}
};

}  // namespace pc
