// Running out of memory anywhere in a run is one line and an exit code.
#pragma once

#include <functional>

#include "host/cli/options.h"

namespace host {

// Runs `run` and returns its exit code; running out of memory anywhere in it
// is one line and exit_host_failure, after the unwinding has removed the
// temporary files.
int guard_out_of_memory(const ProgramInfo& info, const std::function<int()>& run);

}  // namespace host
