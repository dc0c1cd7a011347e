// Where what a run shows begins: with --from, and after every seek, the
// machine runs ahead unseen (no outputs, no presents, no pacing, no sound)
// until its first frame to show, and from that frame on everything goes out
// as in a run from the start, with the same frame numbers and times.
#pragma once

#include <cstdint>
#include <optional>

#include "host/cli/options.h"

namespace host {

class ClipGate {
public:
    // Without a start, open from the first sound on.
    explicit ClipGate(std::optional<ClipStart> from = std::nullopt) : from_(from), open_(!from), started_(!from) {}
    // At every frame shown, before its outputs: true when it goes out.
    bool frame(std::uint64_t number, std::uint64_t time_us) {
        if (!open_ && from_->reached(number, time_us)) open_now(number);
        if (open_ && !started_) open_now(number);
        return open_;
    }
    // Shuts until frame `number`: a seek.
    void close_until(std::uint64_t number) {
        from_ = ClipStart{number, 0};
        open_ = false;
    }
    // Opens from the next frame on (a seek that stops at a key wait).
    void open() { open_ = true; }
    // Whether frames and sound go out now.
    bool is_open() const { return open_; }
    // Whether anything has gone out yet (always, without --from).
    bool has_opened() const { return started_; }
    // The first frame that went out (0 without --from), once it has come.
    std::uint64_t first_frame() const { return first_; }

private:
    void open_now(std::uint64_t number) {
        open_ = true;
        if (!started_) first_ = number;
        started_ = true;
    }

    std::optional<ClipStart> from_;
    bool open_ = false;
    bool started_ = false;
    std::uint64_t first_ = 0;
};

}  // namespace host
