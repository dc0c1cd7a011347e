#include "host/core/command_line_answer.h"

#include <cerrno>
#include <cstdio>

#include "host/core/error_line.h"
#include "host/core/exit_codes.h"
#include "host/core/viewer_keys.h"
#include "host/outputs/output_file.h"

namespace host {

std::optional<int> answer_command_line(const ParsedCommandLine& command_line, const ProgramInfo& info,
                                       const char* version) {
    if (!command_line.error.empty()) return refuse_option(info, command_line.error);
    if (!command_line.options.help && !command_line.options.version) return std::nullopt;
    // An answer that did not reach its reader is no answer. A long answer
    // may fail while it is written, before the flush: errno keeps why.
    errno = 0;
    if (command_line.options.help) {
        std::fputs(help_text(info, documented_window_keys()).c_str(), stdout);
    } else {
        std::printf("%s %s\n", info.name, version);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        print_error(info, output_failure("standard output", errno ? errno : EIO));
        return exit_host_failure;
    }
    return 0;
}

}  // namespace host
