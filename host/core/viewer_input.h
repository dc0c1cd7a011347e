// The frontend's side of the viewer. What the user asks of it, read by the
// viewer's step after every frame from the one input a frontend supplies
// (the window's events, the page's): the viewer's keys, a seek from a
// timeline, a link to the moment shown. And what a frontend shows of the
// viewer beyond the frames (the page's timeline and links). None of it
// reaches the program.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/cli/key_list.h"
#include "host/core/viewer.h"

namespace host {

struct ViewerAsks {
    std::vector<ViewerKey> keys;           // in the order pressed (host/core/viewer_keys.h)
    std::optional<std::uint64_t> seek_to;  // a frame, from a tap or drag on a timeline
    bool link_wanted = false;              // the keys and time that lead to the frame shown
    std::optional<int> volume;             // a volume set (the page's slider), 0 to 100
    std::optional<bool> focus;             // the window gained or lost focus (--pause-on-blur)
    bool let_run = false;                  // a paused run goes on (ESC, the window closed: the program must get ESC)
};

class ViewerInput {
public:
    virtual ~ViewerInput() = default;
    // Adds to `asks` what the user asked since the last read.
    virtual void read(ViewerAsks& asks) = 0;
};

class ViewerDisplay {
public:
    virtual ~ViewerDisplay() = default;
    // After every viewer step, and at every wait of a pause: what the
    // timeline shows may have changed.
    virtual void update() {}
    // A pause holds the run: the frame paused on must be on screen.
    virtual void paused_on() {}
    // The link asked for: frame `frame` is shown, `keys` lead there.
    virtual void link(std::uint64_t /*frame*/, const std::vector<ScriptedKey>& /*keys*/) {}
};

}  // namespace host
