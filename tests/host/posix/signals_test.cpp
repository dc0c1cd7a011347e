// The signal guard of a run: a signal asks the run to stop, and puts the
// terminal back at once; a second one, or a fault, ends the process; the kernel's SIGPIPE
// for our own write is left to the write's error; the handlers before the
// run come back after it.
#include "host/posix/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "host/outputs/temporary_files.h"
#include "pc/exit.h"

namespace {

// `sig` sent by another process, as a user's kill sends it.
void sent_from_elsewhere(int sig) {
    const pid_t child = fork();
    if (child == 0) {
        kill(getppid(), sig);
        _exit(0);
    }
    waitpid(child, nullptr, 0);
}

// The signals at their defaults, as a shell starts a program in the
// foreground: a test run as a script's background job starts with SIGINT
// and SIGQUIT ignored, which the guard leaves so.
void signals_at_their_defaults() {
    for (const int sig : host::SignalGuard::stopping_signals()) signal(sig, SIG_DFL);
}

TEST(SignalGuard, EachSignalStopsTheRunWith128PlusItsNumber) {
    signals_at_their_defaults();
    for (const int sig : host::SignalGuard::stopping_signals()) {
        SCOPED_TRACE(sig);
        host::SignalGuard guard;
        EXPECT_EQ(host::caught_signal(), 0);
        EXPECT_NO_THROW(host::stop_if_signalled());
        sent_from_elsewhere(sig);
        EXPECT_EQ(host::caught_signal(), sig);
        try {
            host::stop_if_signalled();
            ADD_FAILURE() << "no stop";
        } catch (const pc::HostStop& stop) {
            EXPECT_EQ(stop.exit_code, 128 + sig);
        }
    }
    host::SignalGuard next;  // a new run starts with nothing caught
    EXPECT_EQ(host::caught_signal(), 0);
}

// nohup, a script's background job: a signal ignored at the start stays
// ignored, and comes back ignored after the run.
TEST(SignalGuard, ASignalIgnoredAtTheStartStaysIgnored) {
    signals_at_their_defaults();
    for (const int sig : {SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(sig);
        signal(sig, SIG_IGN);
        {
            host::SignalGuard guard;
            sent_from_elsewhere(sig);
            EXPECT_EQ(host::caught_signal(), 0);
        }
        struct sigaction after {};
        sigaction(sig, nullptr, &after);
        EXPECT_EQ(after.sa_handler, SIG_IGN);
        signal(sig, SIG_DFL);
    }
}

TEST(SignalGuard, ASecondSignalWhileTheFirstIsPendingEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            host::SignalGuard guard;
            raise(SIGTERM);
            raise(SIGTERM);
            _exit(0);
        },
        testing::KilledBySignal(SIGTERM), "");
}

// A run with a temporary file that gets the signal `sig` from itself.
void faulting_run(const char* temporary, int sig) {
    const rlimit no_core{0, 0};  // no core file from the test
    setrlimit(RLIMIT_CORE, &no_core);
    host::SignalGuard guard;
    host::list_temporary_file(AT_FDCWD, temporary, temporary);
    raise(sig);
    _exit(0);
}

// A fault (or the process's own abort) cannot be waited out: the process
// ends by the signal, for its core dump, and leaves no temporary file.
TEST(SignalGuard, AFaultEndsTheProcessAndRemovesTheTemporaryFiles) {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child is a fork: it knows the file's name
    char name[] = "/tmp/signals_test_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        EXPECT_EXIT(faulting_run(name, sig), testing::KilledBySignal(sig), "") << sig;
        EXPECT_NE(access(name, F_OK), 0) << sig << ": the temporary file is still there";
        close(open(name, O_CREAT | O_WRONLY, 0600));
    }
    unlink(name);
}

TEST(SignalGuard, OurOwnWriteToABrokenPipeFailsWithoutAStop) {
    host::SignalGuard guard;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    const char byte = 'x';
    EXPECT_EQ(write(fds[1], &byte, 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(fds[1]);
    EXPECT_EQ(host::caught_signal(), 0);
}

extern "C" void count_usr1(int) {}

TEST(SignalGuard, TheHandlersBeforeComeBackAfterTheRun) {
    struct sigaction mine {
    }, before{}, after{};
    mine.sa_handler = count_usr1;
    sigemptyset(&mine.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &mine, &before), 0);
    {
        host::SignalGuard guard;
        struct sigaction during {};
        sigaction(SIGUSR1, nullptr, &during);
        EXPECT_NE(during.sa_handler, count_usr1);
    }
    sigaction(SIGUSR1, &before, &after);
    EXPECT_EQ(after.sa_handler, count_usr1);
}

// The terminal is put back in the handler itself, before the run has seen
// the signal: a process killed right after keeps a usable terminal.
TEST(SignalGuard, TheTerminalIsPutBackAtTheSignal) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    termios saved{};
    ASSERT_EQ(tcgetattr(terminal, &saved), 0);
    ASSERT_TRUE(saved.c_lflag & ECHO);
    termios raw = saved;
    cfmakeraw(&raw);
    signals_at_their_defaults();
    {
        host::SignalGuard guard;
        host::restore_terminal_on_signal(terminal, &saved);
        ASSERT_EQ(tcsetattr(terminal, TCSANOW, &raw), 0);
        raise(SIGINT);
        host::restore_terminal_on_signal(terminal, nullptr);
    }
    termios now{};
    ASSERT_EQ(tcgetattr(terminal, &now), 0);
    EXPECT_EQ(now.c_lflag, saved.c_lflag);
    EXPECT_EQ(now.c_iflag, saved.c_iflag);
    // Nothing to put back: a signal leaves the terminal as it is.
    {
        host::SignalGuard guard;
        ASSERT_EQ(tcsetattr(terminal, TCSANOW, &raw), 0);
        raise(SIGINT);
    }
    ASSERT_EQ(tcgetattr(terminal, &now), 0);
    EXPECT_EQ(now.c_lflag, raw.c_lflag);
    close(terminal);
    close(master);
}

}  // namespace
