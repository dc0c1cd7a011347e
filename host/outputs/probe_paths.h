// The files an --inspect request writes: the JSON file itself, or in a
// folder frame-N.json, frame-N-plane-0.png .. frame-N-plane-3.png and
// frame-N-beam.png, the JSON first.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "host/cli/options.h"

namespace host {

inline std::vector<std::filesystem::path> inspection_paths(const InspectRequest& request) {
    if (!request.folder) return {request.file};
    const std::string stem = "frame-" + std::to_string(request.frame);
    std::vector<std::filesystem::path> paths{request.file / (stem + ".json")};
    for (int p = 0; p < 4; ++p) paths.push_back(request.file / (stem + "-plane-" + std::to_string(p) + ".png"));
    paths.push_back(request.file / (stem + "-beam.png"));
    return paths;
}

}  // namespace host
