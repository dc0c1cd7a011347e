#include "host/core/run_steps.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <new>

#include "host/cli/text_fields.h"
#include "host/outputs/output_file.h"
#include "host/core/text_screen.h"
#include "pc/exit.h"

namespace host {

void print_error(const ProgramInfo& info, const std::string& message) {
    // Paths and values in a message come from the user: no control byte of
    // theirs reaches the terminal.
    std::fprintf(stderr, "%s: %s\n", info.name, printable(message).c_str());
}

int refuse_option(const ProgramInfo& info, const std::string& message) {
    print_error(info, message);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", info.name);
    return exit_bad_option;
}

std::optional<int> answer_command_line(const ParsedCommandLine& command_line, const ProgramInfo& info,
                                       const char* version) {
    // An error wins over --help and --version, so a bad command line is refused even if it also
    // asks for help.
    if (!command_line.error.empty()) return refuse_option(info, command_line.error);
    if (!command_line.options.help && !command_line.options.version) return std::nullopt;
    // An answer that did not reach its reader is no answer. A long answer
    // may fail while it is written, before the flush: errno keeps why.
    errno = 0;
    if (command_line.options.help) {
        std::fputs(help_text(info).c_str(), stdout);
    } else {
        std::printf("%s %s\n", info.name, version);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        // EIO stands in when the stream reports an error but errno was left at zero.
        print_error(info, output_failure("standard output", errno ? errno : EIO));
        return exit_host_failure;
    }
    return 0;
}

int guard_out_of_memory(const ProgramInfo& info, const std::function<int()>& run) {
    try {
        return run();
    } catch (const std::bad_alloc&) {
        print_error(info, "out of memory");
        return exit_host_failure;
    }
}

// std::bad_alloc derives from std::exception, so its handler must come first or it would be
// reported as an internal error. `stop_failure` is asked only after a HostStop; when it returns an
// empty string, the stop's exit code stands without a message.
ProgramEnd run_to_end(const std::function<void()>& program, const std::function<std::string()>& stop_failure) {
    ProgramEnd end;
    try {
        program();
    } catch (const pc::ProgramExit& e) {
        end.exit_code = e.return_code;
        end.program_ended = true;
    } catch (const pc::HostStop& e) {
        end.exit_code = e.exit_code;
        end.failure = stop_failure();
    } catch (const std::bad_alloc&) {
        end.failure = "out of memory";
        end.exit_code = exit_host_failure;
    } catch (const std::exception& e) {
        end.failure = std::string("internal error: ") + e.what();
        end.exit_code = exit_host_failure;
    }
    return end;
}

// Only OutputError is turned into a failure here; other exceptions pass on to the caller.
void finish_outputs(ProgramEnd& end, const std::function<void()>& finish) {
    if (!end.failure.empty()) return;
    try {
        finish();
    } catch (const OutputError& e) {
        end.failure = e.what();
        end.exit_code = exit_host_failure;
    }
}

void leave_text_screen(ProgramEnd& end, const pc::Vga& vga, bool colour, const std::function<int()>& write_error) {
    std::fputs(text_screen_left(vga, colour).c_str(), stdout);
    // Console text lost on the way out (a full disk, a closed pipe) is a
    // failure even when it happened long before the end.
    errno = 0;
    // The flush comes first in the condition, so it happens even when the run has already failed.
    // ferror() also catches an earlier write error that a successful flush would hide.
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && end.failure.empty()) {
        const int own = write_error();
        end.failure = output_failure("standard output", own ? own : errno ? errno : EIO);
        // A program's own nonzero return code is kept, although the failure is still reported.
        if (end.exit_code == 0) end.exit_code = exit_host_failure;
    }
}

}  // namespace host
