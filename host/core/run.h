// The whole life of a program run on the host: options, window or headless
// parts, the machine, the run, the text screen left in the terminal, and the
// process exit code.
//
// The host is made of small parts joined in run.cpp; a second host (a web
// page) swaps only those that touch SDL, the terminal and files:
//   frame outputs  host/frame_output.h   trace, screenshots, recording: one
//                                        fan-out of every frame shown
//   presenter      host/presenter.h      the window (host/window_presenter.h)
//   key sources    pc/key_source.h       terminal, window, --keys: one queue
//   pacer          host/pacing.h         the wall clock's schedule
//   run limit, run loop  host/run_loop.h what the host does at each frame
#pragma once

#include <functional>
#include <string>

#include "host/outputs/frame_outputs.h"
#include "host/cli/options.h"
#include "pc/machine.h"

namespace host {

// What a program gets to run with.
struct Session {
    pc::Machine& machine;
    const Options& options;
    // The DOS command tail as DOS builds it: the non-host arguments joined by
    // single spaces after one leading space, at most 126 characters.
    std::string command_tail;
    // A program that has a master volume shows it here (VolumeShown) for
    // every trace line.
    TraceVolume& volume;
    // Tells the user something on stderr at once, in one line, and the run goes on.
    std::function<void(const std::string&)> warn;
};

// Parses the command line, builds host and machine, runs `program` until it
// ends (pc::ProgramExit, or a host stop), restores the terminal, prints the
// text screen the program left, and returns the process exit code:
// the program's return code, 1 for a host failure, 2 for a bad option,
// 128 + the signal's number after a signal.
int run(int argc, char** argv, const ProgramInfo& info, const std::function<void(Session&)>& program);

}  // namespace host
