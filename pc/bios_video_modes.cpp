// The video BIOS's mode sets: the register sets and default palettes of
// modes 03h, 12h and 13h, as an IBM-compatible BIOS programs them through
// the VGA's ports, and the cursor it keeps in its data area.
#include <algorithm>
#include <cstring>

#include "pc/bios.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/text_mode.h"

namespace pc {

namespace {

struct ModeRegisters {
    std::uint8_t mode;
    std::uint8_t misc_output;
    std::array<std::uint8_t, 5> sequencer;
    std::array<std::uint8_t, 25> crtc;
    std::array<std::uint8_t, 9> graphics;
    std::array<std::uint8_t, 21> attribute;
};

constexpr std::array<ModeRegisters, 3> mode_table{{
    {0x03,
     0x67,
     {0x03, 0x00, 0x03, 0x00, 0x02},
     {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00, 0x4F, 0x0D, 0x0E, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
      0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00}},
    {0x12,
     0xE3,
     {0x03, 0x01, 0x0F, 0x00, 0x06},
     {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0x0B, 0x3E, 0x00, 0x40, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0xEA, 0x8C, 0xDF, 0x28, 0x00, 0xE7, 0x04, 0xE3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
      0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x01, 0x00, 0x0F, 0x00, 0x00}},
    {0x13,
     0x63,
     {0x03, 0x01, 0x0F, 0x00, 0x0E},
     {0x5F, 0x4F, 0x50, 0x82, 0x54, 0x80, 0xBF, 0x1F, 0x00, 0x41, 0x00, 0x00, 0x00,
      0x00, 0x00, 0x00, 0x9C, 0x8E, 0x8F, 0x28, 0x40, 0x96, 0xB9, 0xA3, 0xFF},
     {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF},
     {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
      0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x41, 0x00, 0x0F, 0x00, 0x00}},
}};

// The 64 colours of the EGA, entry bits 00rgbRGB: the capital bit adds 42,
// the small one 21.
std::array<std::uint8_t, 768> ega_palette() {
    std::array<std::uint8_t, 768> p{};
    for (int i = 0; i < 64; ++i) {
        const auto level = [i](int high, int low) {
            return static_cast<std::uint8_t>(((i >> high) & 1) * 42 + ((i >> low) & 1) * 21);
        };
        p[i * 3 + 0] = level(2, 5);
        p[i * 3 + 1] = level(1, 4);
        p[i * 3 + 2] = level(0, 3);
    }
    return p;
}

// The 256-colour default: the 16 EGA colours, 16 greys, then nine hue wheels
// of 24 colours (three intensities, three saturations each), eight black.
std::array<std::uint8_t, 768> palette_256() {
    std::array<std::uint8_t, 768> p{};
    constexpr std::array<std::uint8_t, 16> attribute_colours{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                             0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
    const auto ega = ega_palette();
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) p[i * 3 + c] = ega[attribute_colours[i] * 3 + c];
    constexpr std::array<std::uint8_t, 16> greys{0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) p[(16 + i) * 3 + c] = greys[i];
    // Per intensity: the full level, then the low level of each saturation.
    constexpr std::uint8_t wheels[3][4] = {{63, 0, 31, 45}, {28, 0, 14, 20}, {16, 0, 8, 11}};
    int entry = 32;
    for (const auto& w : wheels) {
        for (int s = 1; s <= 3; ++s) {
            const int lo = w[s], hi = w[0];
            // Five steps from lo to hi, halves rounded down.
            std::array<int, 5> step{};
            for (int k = 0; k < 5; ++k) step[k] = lo + ((hi - lo) * k + 1) / 4;
            // Blue, then towards magenta, red, yellow, green, cyan and back.
            for (int h = 0; h < 24; ++h) {
                const int seg = h / 4, k = h % 4;
                int r = 0, g = 0, b = 0;
                switch (seg) {
                case 0: r = step[k], g = step[0], b = step[4]; break;       // blue -> magenta
                case 1: r = step[4], g = step[0], b = step[4 - k]; break;   // magenta -> red
                case 2: r = step[4], g = step[k], b = step[0]; break;       // red -> yellow
                case 3: r = step[4 - k], g = step[4], b = step[0]; break;   // yellow -> green
                case 4: r = step[0], g = step[4], b = step[k]; break;       // green -> cyan
                default: r = step[0], g = step[4 - k], b = step[4]; break;  // cyan -> blue
                }
                p[entry * 3 + 0] = static_cast<std::uint8_t>(r);
                p[entry * 3 + 1] = static_cast<std::uint8_t>(g);
                p[entry * 3 + 2] = static_cast<std::uint8_t>(b);
                ++entry;
            }
        }
    }
    return p;
}

}  // namespace

void Bios::set_video_mode(std::uint8_t mode, bool keep_memory) {
    const auto it =
        std::find_if(mode_table.begin(), mode_table.end(), [mode](const ModeRegisters& m) { return m.mode == mode; });
    if (it == mode_table.end()) return;  // a mode this card's BIOS does not offer: left as it was
    const ModeRegisters& m = *it;
    // The ROM's port writes: their time is the mode set's cost (video_service).
    Bus& bus = machine_.bus();
    const auto indexed = [&bus](std::uint16_t index_port, std::span<const std::uint8_t> values) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            bus.write(index_port, static_cast<std::uint8_t>(i));
            bus.write(static_cast<std::uint16_t>(index_port + 1), values[i]);
        }
        bus.write(index_port, 0);
    };
    bus.write(port::misc_output_write, m.misc_output);
    indexed(port::sequencer_address, m.sequencer);
    indexed(port::crtc_address, m.crtc);
    indexed(port::graphics_address, m.graphics);
    bus.read(port::input_status_1);  // the attribute flip-flop to "index"
    for (std::size_t i = 0; i < m.attribute.size(); ++i) {
        bus.write(port::attribute_address, static_cast<std::uint8_t>(i));
        bus.write(port::attribute_address, m.attribute[i]);
    }
    bus.read(port::input_status_1);

    // The default palette, computed once.
    static const std::array<std::uint8_t, 768> ega = ega_palette(), colours_256 = palette_256();
    machine_.vga().load_palette(mode == 0x13 ? colours_256 : ega);

    machine_.write8(video_mode_address, mode);
    // The start address registers now read 0; the CRTC takes it at the next retrace.
    set_cursor(0, 0);
    if (keep_memory) return;
    // All four planes through the window: unchained, every plane in the map mask.
    Vga& vga = machine_.vga();
    const auto sequencer = [&bus](std::uint8_t index, std::uint8_t value) {
        bus.write(port::sequencer_address, index);
        bus.write(port::sequencer_data, value);
    };
    sequencer(VgaSequencer::map_mask, 0x0F);
    sequencer(VgaSequencer::memory_mode,
              static_cast<std::uint8_t>(m.sequencer[VgaSequencer::memory_mode] & ~VgaSequencer::chain_4));
    vga.fill_window_run(0, Vga::plane_size, 0);
    sequencer(VgaSequencer::map_mask, m.sequencer[VgaSequencer::map_mask]);
    sequencer(VgaSequencer::memory_mode, m.sequencer[VgaSequencer::memory_mode]);
    bus.write(port::sequencer_address, 0);
    // Text memory is the same planes on a real card: cleared with them, to
    // blanks in colour 07h in text mode.
    static const std::array<std::uint8_t, Vga::text_size> blanks = [] {
        std::array<std::uint8_t, Vga::text_size> cells{};
        for (std::uint32_t i = 0; i < Vga::text_size; i += 2) {
            cells[i] = 0x20;
            cells[i + 1] = 0x07;
        }
        return cells;
    }();
    std::uint8_t* text = vga.text_memory();
    if (mode == 0x03) std::memcpy(text, blanks.data(), blanks.size());
    else std::memset(text, 0, Vga::text_size);
}

void Bios::set_cursor(int row, int column) {
    machine_.write8(cursor_position_address, static_cast<std::uint8_t>(column));
    machine_.write8(cursor_position_address + 1, static_cast<std::uint8_t>(row));
    const int location = row * text_columns + column;
    Bus& bus = machine_.bus();
    bus.write(port::crtc_address, VgaCrtc::cursor_location_high);
    bus.write(port::crtc_data, static_cast<std::uint8_t>(location >> 8));
    bus.write(port::crtc_address, VgaCrtc::cursor_location_low);
    bus.write(port::crtc_data, static_cast<std::uint8_t>(location));
    bus.write(port::crtc_address, 0);
}

}  // namespace pc
