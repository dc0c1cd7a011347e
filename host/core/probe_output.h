// --inspect: frame N's inspection as JSON (host/core/probe_json.h), or
// in a folder with its planes and beam diagram as PNGs, one frame output of
// the fan-out. Like screenshots, each file's folder is checked when the
// output opens, and a frame never shown fails at the finish.
#pragma once

#include <vector>

#include "host/cli/options.h"
#include "host/core/frame_probe.h"
#include "host/core/program_music.h"
#include "host/outputs/frame_output.h"
#include "pc/bus_tap.h"

namespace host {

class InspectOutput final : public FrameOutput {
public:
    // `tap` is attached to every machine of the run.
    InspectOutput(std::vector<InspectRequest> requests, const pc::BusTap& tap, const ProgramMusic& music);
    void frame(const ShownFrame& f) override;
    void finish() override;

private:
    void write(const InspectRequest& request, const FrameInspection& inspection);

    std::vector<InspectRequest> left_;
    const pc::BusTap& tap_;
    const ProgramMusic& music_;
    Inspector inspector_;
};

}  // namespace host
