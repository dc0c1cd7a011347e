// A run ahead: the frames a seek or --from makes unseen on the way to the
// first one shown. Nothing waits there, so a frontend whose whole world
// stops while the program runs (the page: the browser paints nothing and
// hears no click until the program gives it its turn) watches it: it hears
// of every frame made on the way, may let its world go on meanwhile, show
// how far the run has come, and say what the user asked for.
#pragma once

#include <cstdint>
#include <optional>

namespace host {

// Where a run ahead is and where it goes, by frame number. A --from given
// as a time names no frame: `target` is then the frame nearest that time,
// near enough for a progress bar.
struct RunAheadPlace {
    std::uint64_t frame = 0;
    std::uint64_t target = 0;
};

// What the user asked for while the run was ahead.
struct RunAheadAsks {
    std::optional<std::uint64_t> seek_to;  // another target: the run ahead starts again for it
    bool stop = false;                     // stop here: the next frame is shown (a cancel)
};

class RunAheadWatch {
public:
    virtual ~RunAheadWatch() = default;
    // A frame was made unseen on the way to the target.
    virtual RunAheadAsks made(const RunAheadPlace& place) = 0;
    // The run ahead is over: a frame is shown again, or the program ended on the way.
    virtual void over() = 0;
};

}  // namespace host
