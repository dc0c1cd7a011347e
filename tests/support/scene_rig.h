// A fresh emulated PC with the intro's frame timer, fade-out and video, as
// the scenes run on them, and a display sink that records every frame.
// Shared by the scene tests and the benchmarks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "invite/extender/extender.h"
#include "invite/services/fade_out.h"
#include "invite/services/frame_timer.h"
#include "invite/music/sound_system.h"
#include "invite/visuals/scenes.h"
#include "invite/services/video.h"
#include "pc/machine.h"

namespace invite::testing {

// Thrown by the shutdown sequence: the 64th fade-out step has run.
struct ShutdownReached {
    std::uint32_t frame_counter = 0;
};

struct RecordedFrame {
    pc::FrameInfo info;
    std::uint32_t frame_counter = 0;  // the timer's count when the frame was shown
    std::array<std::uint8_t, 768> dac{};
};

class RecordingDisplay final : public pc::DisplaySink {
public:
    void frame_shown(const pc::FrameInfo& info, const pc::Vga& vga) override {
        RecordedFrame frame{info, counter ? counter() : 0, vga.dac()};
        if (record) frames.push_back(frame);
        if (on_frame) on_frame(frame, vga);
    }

    bool record = true;
    std::vector<RecordedFrame> frames;
    std::function<std::uint32_t()> counter;
    std::function<void(const RecordedFrame&, const pc::Vga&)> on_frame;
};

class SceneRig {
public:
    SceneRig() {
        display.counter = [this] { return timer.frame_counter(); };
        display.on_frame = [this](const RecordedFrame& frame, const pc::Vga& vga) {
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

    SceneContext context() { return SceneContext{video, timer, fade_out}; }
    std::uint8_t plane_byte(int plane, std::uint32_t offset) const { return machine.vga().plane(plane)[offset]; }

    RecordingDisplay display;
    pc::Machine machine{pc::MachineConfig{}, &display};
    Extender extender{machine, " /s1"};
    SoundSystem sound{extender};
    FrameTimer timer{machine, extender};
    FadeOut fade_out{machine, sound, [this] { throw ShutdownReached{timer.frame_counter()}; }};
    Video video{machine, extender, timer, fade_out};
    std::uint32_t start_counter = 0;
    bool started = false;
    std::map<std::uint32_t, std::uint8_t> keys;
    std::function<void(const RecordedFrame&, const pc::Vga&)> each_frame;
};

}  // namespace invite::testing
