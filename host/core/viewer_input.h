// What the user asks of the viewer, read by the run after every frame from
// the one input a frontend supplies (the window's events, the page's): the
// viewer's keys, a seek from a timeline, a link to the moment shown. None of
// it reaches the program.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/core/viewer.h"

namespace host {

struct ViewerAsks {
    std::vector<ViewerKey> keys;            // in the order pressed (host/core/viewer_keys.h)
    std::optional<std::uint64_t> seek_to;   // a frame, from a tap or drag on a timeline
    bool link_wanted = false;               // the keys and time that lead to the frame shown
};

class ViewerInput {
public:
    virtual ~ViewerInput() = default;
    // Adds to `asks` what the user asked since the last read.
    virtual void read(ViewerAsks& asks) = 0;
};

}  // namespace host
