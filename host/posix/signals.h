// The signals whose default action ends the process (INT, TERM, HUP, QUIT,
// PIPE, ALRM, USR1, USR2, ABRT), during a run. The handler puts the terminal
// back at once (the process may not live to do it later), then leaves a note
// that the display sink and the key reads check: they end the run with
// pc::HostStop{128 + signal}. A second signal while the first is pending
// kills the process the usual way.
//
// SIGPIPE raised by the kernel for one of our own writes to a pipe whose
// reader has gone is not a request to stop: the write fails with EPIPE and
// the output reports it as an output error. A SIGPIPE sent by another
// process is handled like the rest.
#pragma once

#include <csignal>
#include <iterator>
#include <termios.h>

namespace host {

class SignalGuard {
public:
    SignalGuard();   // installs the handlers
    ~SignalGuard();  // puts the previous ones back
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

    static constexpr int handled[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGABRT};

private:
    struct sigaction previous_[std::size(handled)];
};

// The signal caught during this run, or 0.
int caught_signal();
// Throws pc::HostStop{128 + signal} when a signal was caught.
void stop_if_signalled();

// The terminal state the handler puts back; nullptr when nothing to restore.
void restore_terminal_on_signal(int fd, const termios* saved);

}  // namespace host
