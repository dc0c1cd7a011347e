// The steps of a run that every host takes alike: answering a command line
// that asks for no run, running the program to its end, finishing the
// outputs, and leaving the text screen on standard output.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/cli/options.h"
#include "pc/vga.h"

namespace host {

constexpr int exit_host_failure = 1;
constexpr int exit_bad_option = 2;

// One line on stderr, after the program's name.
void print_error(const ProgramInfo& info, const std::string& message);

// A bad option: its message and where to look; returns exit_bad_option.
int refuse_option(const ProgramInfo& info, const std::string& message);

// The exit code when the command line asks for no run: an error, --help or
// --version (printed here). Nothing when it asks for a run.
std::optional<int> answer_command_line(const ParsedCommandLine& command_line, const ProgramInfo& info,
                                       const char* version);

// Runs `run` and returns its exit code; running out of memory anywhere in it
// is one line and exit_host_failure, after the unwinding has removed the
// temporary files.
int guard_out_of_memory(const ProgramInfo& info, const std::function<int()>& run);

// How a run ended.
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

// Prints the text screen the program left (in colour or not), and fails the
// run when standard output did not take all of it or anything written before
// (`write_error`, the console's own error number, wins over the flush's).
void leave_text_screen(ProgramEnd& end, const pc::Vga& vga, bool colour, const std::function<int()>& write_error);

}  // namespace host
