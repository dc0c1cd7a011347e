#include "host/core/leave_text_screen.h"

#include <cerrno>
#include <cstdio>

#include "host/core/exit_codes.h"
#include "host/core/text_screen.h"
#include "host/outputs/output_file.h"

namespace host {

void leave_text_screen(ProgramEnd& end, const pc::Vga& vga, bool colour, const std::function<int()>& write_error) {
    std::fputs(text_screen_left(vga, colour).c_str(), stdout);
    // Console text lost on the way out (a full disk, a closed pipe) is a
    // failure even when it happened long before the end.
    errno = 0;
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && end.failure.empty()) {
        const int own = write_error();
        end.failure = output_failure("standard output", own ? own : errno ? errno : EIO);
        if (end.exit_code == 0) end.exit_code = exit_host_failure;
    }
}

}  // namespace host
