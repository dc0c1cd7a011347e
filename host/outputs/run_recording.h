// The recording a run's options ask for (--record): its recorder, opened,
// and the rate it records at. A build without recordings (the web build,
// whose frontends refuse --record) has none to open.
#pragma once

#include <memory>

#include "host/cli/options.h"
#include "host/outputs/frame_recorder.h"
#include "host/outputs/recording_shape.h"

namespace host {

struct RunRecording {
    std::shared_ptr<FrameRecorder> recorder;
    FrameRate rate;
};

// Of options with a --record; throws OutputError when it cannot be opened.
RunRecording open_run_recording(const Options& options);

}  // namespace host
