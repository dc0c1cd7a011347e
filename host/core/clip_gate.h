// Where what a run shows begins: with --from, the machine runs ahead unseen
// (no outputs, no presents, no pacing, no sound) until the clip's first
// frame, and from that frame on everything goes out as in a run from the
// start, with the same frame numbers and times.
#pragma once

#include <cstdint>
#include <optional>

#include "host/cli/options.h"

namespace host {

class ClipGate {
public:
    // Without a start, open from the first sound on.
    explicit ClipGate(std::optional<ClipStart> from = std::nullopt) : from_(from), open_(!from) {}
    // At every frame shown, before its outputs: true when it goes out.
    bool frame(std::uint64_t number, std::uint64_t time_us) {
        if (!open_ && from_->reached(number, time_us)) {
            open_ = true;
            first_ = number;
        }
        return open_;
    }
    // Whether frames and sound go out now.
    bool open() const { return open_; }
    // The clip's first frame (0 without --from), once it has come.
    std::uint64_t first_frame() const { return first_; }

private:
    std::optional<ClipStart> from_;
    bool open_ = false;
    std::uint64_t first_ = 0;
};

}  // namespace host
