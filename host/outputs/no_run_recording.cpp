// The web build's: no recorder is linked into its programs.
#include "host/outputs/run_recording.h"

#include "host/outputs/output_file.h"

namespace host {

RunRecording open_run_recording(const Options&) { throw OutputError("--record is not available in the web build"); }

}  // namespace host
