/*
 * Works out the recording's shape from the options and opens the recorder with it, returning that
 * shape's rate alongside.
 */
#include "host/outputs/run_recording.h"

namespace host {

RunRecording open_run_recording(const Options& options) {
    const RecordingShape shape = recording_shape(options, recording_format(*options.record).value());
    return {open_frame_recorder(*options.record, shape), shape.rate};
}

}  // namespace host
