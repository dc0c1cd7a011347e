/*
 * Turns the ways a program can stop into an exit code and a failure text, then lets the outputs
 * finish if that text is empty.
 */
#include "host/core/program_end.h"

#include <exception>
#include <new>

#include "host/core/exit_codes.h"
#include "host/outputs/output_file.h"
#include "pc/exit.h"

namespace host {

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

void finish_outputs(ProgramEnd& end, const std::function<void()>& finish) {
    // The first failure keeps its message and exit code.
    if (!end.failure.empty()) return;
    try {
        finish();
    } catch (const OutputError& e) {
        end.failure = e.what();
        end.exit_code = exit_host_failure;
    }
}

}  // namespace host
