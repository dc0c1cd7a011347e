// The process's own CPU time, for the share of a core --stats prints.
#pragma once

namespace host {

// The process's CPU time (all threads, user and system) in seconds.
double process_cpu_seconds();

}  // namespace host
