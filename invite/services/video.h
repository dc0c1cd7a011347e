// The intro's video mode and pages: unchained 320x200x256 (four planes of
// 64 KB behind the window at A0000h), the shared register operations and the
// page flip of the two text effects.
//
// Plane memory map (offsets within each plane):
//   0000h-3E7Fh  screen page 0: background picture with the fire window
//   0000h-4AFFh  the 320x240 scroll picture during the scroll scene
//   4B00h-897Fh  screen page 4B00h: the logo scene's page
//   7D00h-BB7Fh  screen page 7D00h: the second copy of the background
#pragma once

#include <cstdint>
#include <span>

#include "pc/machine.h"

namespace invite {

class Extender;
class FrameTimer;
class FadeOut;

class Video {
public:
    static constexpr std::uint32_t window = 0xA0000;            // linear address of the graphics window
    static constexpr std::uint16_t page_size = 0x3E80;          // 200 lines of 80 bytes
    static constexpr std::uint16_t fire_window_offset = 0x8D2;  // line 28, byte 18
    static constexpr int fire_window_bytes = 60;
    static constexpr int fire_window_lines = 152;

    Video(pc::Machine& machine, Extender& extender, FrameTimer& timer, FadeOut& fade_out);

    void set_video_mode();
    void set_display_start(std::uint16_t start);
    void select_planes(std::uint8_t mask);
    // Loads `rgb.size() / 3` DAC entries from `first`.
    void set_palette_entries(std::uint8_t first, std::span<const std::uint8_t> rgb);
    // A linear image of `width` x `height` (width a multiple of 4) into the
    // planes from byte offset `destination`.
    void planar_copy(std::span<const std::uint8_t> image, int width, int height, std::uint16_t destination);
    // Show the page drawn last, wait for a fresh frame, step the fade-out if
    // it runs, and switch the draw page.
    void page_flip_step();
    std::uint16_t draw_page() const { return draw_page_; }

    // A byte into video memory at a window offset (every plane in the map mask).
    void write(std::uint32_t offset, std::uint8_t value);
    // A run of bytes at consecutive window offsets, each into every plane
    // in the map mask: what a string move into video memory does.
    void write_run(std::uint32_t offset, std::span<const std::uint8_t> bytes);
    // The same for a picture with holes: bytes that are 0 leave video
    // memory as it is, as a write of only the non-zero pixels would.
    void write_run_skipping_zeros(std::uint32_t offset, std::span<const std::uint8_t> bytes);
    pc::Machine& machine() { return machine_; }

private:
    pc::Machine& machine_;
    Extender& extender_;
    FrameTimer& timer_;
    FadeOut& fade_out_;
    std::uint16_t draw_page_ = 0;
};

// The runs are inline: the text effects write hundreds of fixed-length
// runs a frame.
inline void Video::write_run(std::uint32_t offset, std::span<const std::uint8_t> bytes) {
    machine_.vga().write_window_run(offset, bytes);
}

inline void Video::write_run_skipping_zeros(std::uint32_t offset, std::span<const std::uint8_t> bytes) {
    machine_.vga().write_window_run_skipping_zeros(offset, bytes);
}

}  // namespace invite
