// The window's keys as a key source: the program's keys the window's
// events sorted out become set 1 make and break codes for the keyboard
// controller; closing the window presses ESC (released about 100 ms later,
// or once the program has read it). While the window takes keys, a BIOS key
// wait lets virtual time run, paced by the wall clock.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>

#include "host/sdl/window_events.h"
#include "pc/key_source.h"

namespace host {

class WindowKeys final : public pc::KeySource {
public:
    explicit WindowKeys(WindowEvents& events) : events_(events) {}
    void after_frame(std::uint64_t frame, pc::KeyQueue& keys) override;
    pc::KeyWait key_wanted(pc::KeyQueue&) override;
    // Whether a key of the window has gone to the program.
    bool gave_keys() const { return gave_keys_; }
    // Whether keys may still come from the window: it is shown (or is the
    // console) and has not been closed.
    bool taking_keys() const;

private:
    WindowEvents& events_;
    std::deque<std::pair<std::uint64_t, std::uint8_t>> later_;  // (frame, byte)
    bool gave_keys_ = false;
};

}  // namespace host
