/*
 * Only std::bad_alloc is caught here; other exceptions pass through to the caller, and a normal
 * return keeps its code.
 */
#include "host/core/memory_guard.h"

#include <new>

#include "host/core/error_line.h"
#include "host/core/exit_codes.h"

namespace host {

int guard_out_of_memory(const ProgramInfo& info, const std::function<int()>& run) {
    try {
        return run();
    } catch (const std::bad_alloc&) {
        print_error(info, "out of memory");
        return exit_host_failure;
    }
}

}  // namespace host
