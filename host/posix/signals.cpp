#include "host/posix/signals.h"

#include <unistd.h>

#include "pc/exit.h"

namespace host {

namespace {

// A signal handler can reach only static storage: this is the one place of
// the host that keeps state outside an object.
volatile std::sig_atomic_t pending_signal = 0;
volatile std::sig_atomic_t terminal_saved = 0;
int terminal_fd = -1;
termios terminal_state{};

// The kernel sends SIGPIPE for a write to a broken pipe as if the writer had
// sent it to itself.
bool from_our_own_write(int sig, const siginfo_t* info) {
    return sig == SIGPIPE && info && info->si_code == SI_USER && info->si_pid == getpid();
}

extern "C" void on_signal(int sig, siginfo_t* info, void*) {
    if (from_our_own_write(sig, info)) return;
    if (terminal_saved) tcsetattr(terminal_fd, TCSANOW, &terminal_state);
    if (pending_signal) {
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    pending_signal = sig;
}

}  // namespace

SignalGuard::SignalGuard() {
    pending_signal = 0;
    struct sigaction sa {};
    sa.sa_sigaction = on_signal;
    sigemptyset(&sa.sa_mask);
    // A write to a slow FIFO or the open of one without its reader carries on
    // after the handler; the key wait (poll) still wakes up with EINTR, and
    // the run ends at its next frame.
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    for (std::size_t i = 0; i < std::size(handled); ++i) sigaction(handled[i], &sa, &previous_[i]);
}

SignalGuard::~SignalGuard() {
    for (std::size_t i = 0; i < std::size(handled); ++i) sigaction(handled[i], &previous_[i], nullptr);
}

int caught_signal() { return pending_signal; }

void stop_if_signalled() {
    if (const int sig = pending_signal) throw pc::HostStop{128 + sig};
}

void restore_terminal_on_signal(int fd, const termios* saved) {
    terminal_saved = 0;
    if (saved) {
        terminal_fd = fd;
        terminal_state = *saved;
        terminal_saved = 1;
    }
}

}  // namespace host
