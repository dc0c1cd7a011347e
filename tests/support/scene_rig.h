// A fresh emulated PC with the intro's parts wired as the intro wires them,
// its frame timer installed and the video mode set, as the scenes run on
// them, and a display that records every frame. The fade-out's last step
// ends the program (pc::ProgramExit). Shared by the scene tests and the
// benchmarks.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "invite/sequence/intro_parts.h"
#include "invite/visuals/scenes.h"
#include "pc/machine.h"
#include "recording_display.h"

namespace test_kit {

class SceneRig {
public:
    SceneRig() {
        display.counter = [this] { return timer.frame_counter(); };
        display.on_frame = [this](const ShownFrame& frame, const pc::Vga& vga) {
            if (!started) return;
            // Waits count from the start of the scene; the wait that returns
            // after this retrace is number `frame_counter - start + 1`.
            const std::uint32_t next_wait = frame.frame_counter - start_counter + 1;
            if (auto key = keys.find(next_wait); key != keys.end()) machine.keyboard().deliver(key->second);
            if (each_frame) each_frame(frame, vga);
        };
        timer.install();
        video.set_video_mode();
        begin();
    }

    // Counts the waits of what runs next from 1. It starts just after a
    // frame has begun, as a scene does that follows a wait.
    void begin() {
        started = false;
        timer.resynchronise_frame_wait();
        timer.wait_for_next_frame();
        start_counter = timer.frame_counter();
        started = true;
    }
    std::uint32_t waits() const { return timer.frame_counter() - start_counter; }

    // ESC is seen by the poll that follows wait number `wait` (counted from
    // begin()); release it at `release_wait` if given.
    void press_esc_at(std::uint32_t wait, std::uint32_t release_wait = 0) {
        keys[wait] = 0x01;
        if (release_wait) keys[release_wait] = 0x81;
    }

    invite::SceneContext context() { return parts.context(); }
    std::uint8_t plane_byte(int plane, std::uint32_t offset) const { return machine.vga().plane(plane)[offset]; }

    RecordingDisplay display;
    pc::Machine machine{pc::MachineConfig{}, &display};
    invite::IntroParts parts{machine, " /s1"};
    invite::Extender& extender = parts.extender;
    invite::SoundSystem& sound = parts.sound;
    invite::FrameTimer& timer = parts.timer;
    invite::FadeOut& fade_out = parts.fade_out;
    invite::Video& video = parts.video;
    std::uint32_t start_counter = 0;
    bool started = false;
    std::map<std::uint32_t, std::uint8_t> keys;
    std::function<void(const ShownFrame&, const pc::Vga&)> each_frame;
};

}  // namespace test_kit
