#include "host/posix/signals.h"

#include <cerrno>
#include <unistd.h>

#include "host/outputs/temporary_files.h"
#include "pc/exit.h"

namespace host {

namespace {

// A signal handler can reach only static storage: with the temporary files'
// list, the one place of the host that keeps state outside an object.
volatile std::sig_atomic_t pending_signal = 0;
volatile std::sig_atomic_t terminal_saved = 0;
int terminal_fd = -1;
termios terminal_state{};
termios terminal_raw{};

// The kernel sends SIGPIPE for a write to a broken pipe as if the writer had
// sent it to itself.
bool from_our_own_write(int sig, const siginfo_t* info) {
    return sig == SIGPIPE && info && info->si_code == SI_USER && info->si_pid == getpid();
}

bool is_fault(int sig, const siginfo_t* info) {
    for (const int fault : SignalGuard::fault_signals)
        if (sig == fault) return true;
    // abort() raises SIGABRT in the process itself; another process's
    // SIGABRT asks for an end like the rest.
    return sig == SIGABRT && (!info || (info->si_code <= 0 && info->si_pid == getpid()));
}

void put_terminal_back() {
    if (terminal_saved) tcsetattr(terminal_fd, TCSANOW, &terminal_state);
}

// Ends the process by `sig`'s default action, leaving nothing behind.
void die_by(int sig) {
    remove_temporary_files_now();
    signal(sig, SIG_DFL);
    raise(sig);  // delivered when the handler returns (a fault: at the instruction again)
}

extern "C" void on_signal(int sig, siginfo_t* info, void*) {
    if (from_our_own_write(sig, info)) return;
    const int saved_errno = errno;
    put_terminal_back();
    // An output waiting on its reader restarts its call after the handler
    // and could wait for ever: the first signal ends the process there.
    if (is_fault(sig, info) || pending_signal || in_blocking_call()) {
        die_by(sig);
    } else {
        pending_signal = sig;
        note_stopping_signal(sig);
    }
    errno = saved_errno;
}

extern "C" void on_stop(int) {
    const int saved_errno = errno;
    put_terminal_back();
    // Stop as the default action would, then, once continued, go on raw.
    signal(SIGTSTP, SIG_DFL);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    raise(SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);  // the stop happens here
    sigprocmask(SIG_BLOCK, &tstp, nullptr);    // blocked again until the handler returns
    struct sigaction sa {};
    sa.sa_handler = on_stop;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &sa, nullptr);
    if (terminal_saved) tcsetattr(terminal_fd, TCSANOW, &terminal_raw);
    errno = saved_errno;
}

// Continued after a stop that no handler saw (SIGSTOP): raw mode again.
extern "C" void on_continue(int) {
    const int saved_errno = errno;
    if (terminal_saved) tcsetattr(terminal_fd, TCSANOW, &terminal_raw);
    errno = saved_errno;
}

}  // namespace

std::vector<int> SignalGuard::stopping_signals() {
    std::vector<int> all = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,  SIGABRT,
                            SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,  SIGTRAP, SIGSTKFLT};
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) all.push_back(sig);
    return all;
}

SignalGuard::SignalGuard() {
    pending_signal = 0;
    note_stopping_signal(0);
    const auto install = [this](int sig, const struct sigaction& sa) {
        Saved saved{sig, {}};
        // A signal ignored when the program started (nohup, a script's
        // background job) stays ignored.
        if (sigaction(sig, nullptr, &saved.action) != 0 || saved.action.sa_handler == SIG_IGN) return;
        if (sigaction(sig, &sa, nullptr) == 0) previous_.push_back(saved);
    };
    struct sigaction sa {};
    sa.sa_sigaction = on_signal;
    sigemptyset(&sa.sa_mask);
    // A write to a slow FIFO or the open of one without its reader carries on
    // after the handler; the key wait (poll) still wakes up with EINTR, and
    // the run ends at its next frame.
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    for (const int sig : stopping_signals()) install(sig, sa);
    for (const int sig : fault_signals) install(sig, sa);

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    install(SIGXFSZ, ignore);

    struct sigaction stop {};
    stop.sa_handler = on_stop;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    install(SIGTSTP, stop);
    struct sigaction cont = stop;
    cont.sa_handler = on_continue;
    install(SIGCONT, cont);
}

SignalGuard::~SignalGuard() {
    for (const Saved& s : previous_) sigaction(s.signal, &s.action, nullptr);
    note_stopping_signal(0);
}

int caught_signal() { return pending_signal; }

void stop_if_signalled() {
    if (const int sig = pending_signal) throw pc::HostStop{128 + sig};
}

void restore_terminal_on_signal(int fd, const termios* saved, const termios* raw) {
    terminal_saved = 0;
    if (saved) {
        terminal_fd = fd;
        terminal_state = *saved;
        terminal_raw = raw ? *raw : *saved;
        terminal_saved = 1;
    }
}

}  // namespace host
