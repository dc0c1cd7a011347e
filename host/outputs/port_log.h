// --port-log: every port access of the run, one JSON object a line, as the
// bus's tap recorded it:
//   {"frame":12,"us":8113.004,"port":"3c9","value":63,"dir":"out"}
// `frame` is the frame the access went into (the one the next retrace
// announces), `us` the microseconds since the retrace before it (since
// the machine's start in frame 0), `port` in hex, `value` the byte (a word with
// "width":16). A polling loop is one line with its reads and the time of its
// last read, the value being the one that ended it:
//   {"frame":12,"us":9000.120,"port":"3da","value":8,"dir":"in","reads":4021,"until_us":13024.120}
// The accesses after the last frame shown are written at the end of the run.
#pragma once

#include <filesystem>
#include <string>

#include "host/outputs/frame_output.h"
#include "host/outputs/output_file.h"
#include "pc/bus_tap.h"

namespace host {

// Appends the lines of `frame`'s accesses, as frame number `number`, to `out`.
void append_port_log_lines(std::string& out, std::uint64_t number, const pc::TapFrame& frame);

class PortLogOutput final : public FrameOutput {
public:
    // `tap` is attached to every machine of the run.
    PortLogOutput(const std::filesystem::path& file, const pc::BusTap& tap) : out_(file), tap_(tap) {}
    void frame(const ShownFrame& f) override;
    void finish() override;

private:
    void flush();

    OutputFile out_;
    const pc::BusTap& tap_;
    std::string buffer_;
    std::uint64_t next_frame_ = 0;
    bool framed_ = false;
};

}  // namespace host
