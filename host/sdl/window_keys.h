// The window's keys as a key source: SDL key events become set 1 make and
// break codes for the keyboard controller; closing the window presses ESC
// (released about 100 ms later, or once the program has read it). While the window takes keys, a BIOS key
// wait lets virtual time run, paced by the wall clock.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>

#include "host/core/viewer.h"
#include "host/sdl/window_presenter.h"
#include "pc/key_source.h"

namespace host {

class WindowKeys final : public pc::KeySource {
public:
    explicit WindowKeys(WindowPresenter& presenter) : presenter_(presenter) {}
    // The viewer takes the window's Space, arrows and the rest, and the
    // seeks of the timeline's bar; while it is paused, the run waits here,
    // after the frame on screen.
    void follow(Viewer& viewer) { viewer_ = &viewer; }
    void after_frame(std::uint64_t frame, pc::KeyQueue& keys) override;
    pc::KeyWait key_wanted(pc::KeyQueue&) override;
    // Polls the window once more: true when a key went down or it was closed.
    bool key_or_close();
    bool closed() const { return closed_; }
    // Whether a key of the window has gone to the program.
    bool gave_keys() const { return gave_keys_; }
    // Whether keys may still come from the window: it is shown (or is the
    // console) and has not been closed.
    bool taking_keys() const;

private:
    // Polls the window: program keys to `keys`, the viewer's to the viewer.
    void poll(std::uint64_t frame, pc::KeyQueue& keys);
    // How long a paused run sleeps between two looks at the window.
    static constexpr int paused_poll_ms = 10;

    WindowPresenter& presenter_;
    Viewer* viewer_ = nullptr;
    std::deque<std::pair<std::uint64_t, std::uint8_t>> later_;  // (frame, byte)
    bool closed_ = false;
    bool gave_keys_ = false;
};

}  // namespace host
