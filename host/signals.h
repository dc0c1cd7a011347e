// SIGINT, SIGTERM and SIGHUP during a run. The handler puts the terminal back
// at once (the process may not live to do it later), then leaves a note that
// the display sink and the key reads check: they end the run with
// pc::HostStop{128 + signal}. A second signal while the first is pending
// kills the process the usual way.
#pragma once

#include <termios.h>

namespace host {

class SignalGuard {
public:
    SignalGuard();   // installs the handlers
    ~SignalGuard();  // puts the previous ones back
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;
};

// The signal caught during this run, or 0.
int caught_signal();
// Throws pc::HostStop{128 + signal} when a signal was caught.
void stop_if_signalled();

// The terminal state the handler puts back; nullptr when nothing to restore.
void restore_terminal_on_signal(int fd, const termios* saved);

}  // namespace host
