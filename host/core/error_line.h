// What the host tells the user on stderr: one line after the program's name.
#pragma once

#include <string>

#include "host/cli/options.h"

namespace host {

void print_error(const ProgramInfo& info, const std::string& message);

// A bad option: its message and where to look; returns exit_bad_option.
int refuse_option(const ProgramInfo& info, const std::string& message);

}  // namespace host
