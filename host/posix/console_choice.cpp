/*
 * Decides from the options and the kind of file descriptor whether the console belongs in the
 * window and whether text is coloured.
 */
#include "host/posix/console_choice.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

bool input_is_desktop_start(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return true;  // closed
    // Must precede the character device test, since a terminal is one too.
    if (::isatty(fd) == 1) return false;
    if (S_ISREG(st.st_mode)) return st.st_size == 0;
    if (S_ISCHR(st.st_mode)) return true;  // /dev/null and its kind
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        // Data waiting, or a writer that may still send some: a pipe.
        pollfd p{fd, POLLIN, 0};
        // Zero means a writer is still there but has sent nothing yet; the call does not wait.
        if (::poll(&p, 1, 0) <= 0) return false;
        int waiting = 0;
        // A closed pipe can still hold unread data, so hang-up alone does not prove it empty.
        if (::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0) return false;
        return (p.revents & POLLHUP) != 0;  // closed with nothing in it
    }
    return false;
}

bool console_in_window(ConsoleChoice choice, bool headless, int input_fd) {
    // Outranks even an explicit choice of the window.
    if (headless) return false;
    switch (choice) {
    case ConsoleChoice::window: return true;
    case ConsoleChoice::terminal: return false;
    case ConsoleChoice::automatic: return input_is_desktop_start(input_fd);
    }
    return false;
}

bool text_in_colour(ColourChoice choice, int output_fd) {
    switch (choice) {
    case ColourChoice::always: return true;
    case ColourChoice::never: return false;
    case ColourChoice::automatic: return ::isatty(output_fd) == 1;
    }
    return false;
}

}  // namespace host
