// The signals during a run.
//
// Every signal whose default action ends the process ends the run instead:
// the handler puts the terminal back at once (the process may not live to
// do it later), then leaves a note that the display sink and the key reads
// check: they end the run with pc::HostStop{128 + signal}, and the outputs
// are finished with what was done. A second signal while the first is
// pending ends the process the usual way, after the terminal is put back and
// the temporary files are removed. So does the first signal while an output
// waits on a stream's reader (a FIFO's open, a write to a full pipe): the
// call would be restarted and could wait for ever, and a shell's ">" waiting
// there would end too.
//
// A signal that was ignored when the guard came (nohup, a script's
// background job) is left ignored.
//
// The fault signals (SEGV, BUS, FPE, ILL, and an ABRT the process raised
// itself, as abort() does) cannot be waited out: the handler puts the
// terminal back and removes the temporary files with async-signal-safe
// calls only, then lets the signal end the process, with its core dump.
//
// SIGXFSZ is ignored: a write past the file-size limit fails with EFBIG and
// the output reports it. SIGPIPE raised by the kernel for one of our own
// writes to a pipe whose reader has gone is not a request to stop: the
// write fails with EPIPE and the output reports it as an output error. A
// SIGPIPE sent by another process is handled like the rest.
//
// SIGTSTP (Ctrl+Z) puts the terminal back and stops; on SIGCONT (fg) the
// terminal is taken into raw mode again if the run had it so.
#pragma once

#include <csignal>
#include <termios.h>
#include <vector>

namespace host {

class SignalGuard {
public:
    SignalGuard();   // installs the handlers
    ~SignalGuard();  // puts the previous ones back
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

    // The signals that end a run (SIGABRT only from another process).
    static std::vector<int> stopping_signals();
    // The signals that end the process at once, after the terminal is put
    // back and the temporary files are removed.
    static constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

private:
    struct Saved {
        int signal;
        struct sigaction action;
    };
    std::vector<Saved> previous_;
};

// The signal caught during this run, or 0.
int caught_signal();
// Throws pc::HostStop{128 + signal} when a signal was caught.
void stop_if_signalled();

// The terminal state the handler puts back, and the raw state it takes again
// after a stop; nullptr when nothing to restore.
void restore_terminal_on_signal(int fd, const termios* saved, const termios* raw = nullptr);

}  // namespace host
