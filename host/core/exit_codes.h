// The process's exit codes of the host's own making; the program's return
// code and 128 + a signal's number are the others (--help lists them all).
#pragma once

namespace host {

constexpr int exit_host_failure = 1;
constexpr int exit_bad_option = 2;

}  // namespace host
