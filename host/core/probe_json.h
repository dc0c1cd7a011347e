// A frame's inspection as one JSON object (the schema is in the README,
// "Inspecting a frame"). `files` names the pictures written beside it, if any.
#pragma once

#include <string>
#include <vector>

#include "host/core/frame_probe.h"

namespace host {

struct InspectionFiles {
    std::vector<std::string> planes;  // plane 0..3
    std::string beam;
};

std::string inspection_json(const FrameInspection& inspection, const InspectionFiles* files = nullptr);

// A note number as a tracker writes it ("C-4", "F#2"), or "" for -1.
std::string note_name(int note);

}  // namespace host
