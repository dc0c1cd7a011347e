/*
 * Counts each shown frame before copying its state, so a callback that throws still leaves it
 * counted and kept.
 */
#include "recording_display.h"

#include "pc/vga.h"

namespace test_kit {

void RecordingDisplay::frame_shown(const pc::FrameInfo& info, const pc::Vga& vga) {
    ++shown;
    const ShownFrame frame{info, vga.dac(), vga.displayed_start(), counter ? counter() : 0};
    if (record) frames.push_back(frame);
    if (on_frame) on_frame(frame, vga);
}

}  // namespace test_kit
