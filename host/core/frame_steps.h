// What the host does after a frame has gone to the outputs and been
// presented, in the order added (FrameSink::add_step): the viewer's step
// is one. A step sees only the frames shown to the user, not those of a
// seek's unseen replay or before --from.
#pragma once

#include <cstdint>

namespace host {

class FrameStep {
public:
    virtual ~FrameStep() = default;
    // Frame `frame` is out; throwing pc::HostStop ends the run.
    virtual void after_frame(std::uint64_t frame) = 0;
};

}  // namespace host
