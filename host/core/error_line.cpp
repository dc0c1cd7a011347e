#include "host/core/error_line.h"

#include <cstdio>

#include "host/cli/text_fields.h"
#include "host/core/exit_codes.h"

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

}  // namespace host
