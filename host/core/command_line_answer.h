// A command line that asks for no run: an error, --help or --version.
#pragma once

#include <optional>

#include "host/cli/options.h"

namespace host {

// The exit code when the command line asks for no run (--help and
// --version printed here); nothing when it asks for a run.
std::optional<int> answer_command_line(const ParsedCommandLine& command_line, const ProgramInfo& info,
                                       const char* version);

}  // namespace host
