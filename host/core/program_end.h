// How a run ends: the program runs until it ends or the host stops it,
// and the outputs finish unless something failed already.
#pragma once

#include <functional>
#include <string>

namespace host {

struct ProgramEnd {
    int exit_code = 0;
    bool program_ended = false;  // the program ended itself, the host did not stop it
    std::string failure;         // what to tell the user, empty when nothing failed
};

// Runs the program until it ends or the host stops it; `stop_failure` says
// what made the host stop (empty for a stop that is no failure).
ProgramEnd run_to_end(const std::function<void()>& program, const std::function<std::string()>& stop_failure);

// Finishes the outputs, unless something failed already.
void finish_outputs(ProgramEnd& end, const std::function<void()>& finish);

}  // namespace host
