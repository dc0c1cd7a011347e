#include "host/signals.h"

#include <csignal>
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

constexpr int handled[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[3];

extern "C" void on_signal(int sig) {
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
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a blocking read wakes up with EINTR
    for (int i = 0; i < 3; ++i) sigaction(handled[i], &sa, &previous[i]);
}

SignalGuard::~SignalGuard() {
    for (int i = 0; i < 3; ++i) sigaction(handled[i], &previous[i], nullptr);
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
