// How a run of a program ends: these unwind from wherever the program is
// (deep in a frame loop, inside an interrupt handler) to the program's entry.
#pragma once

#include <stdexcept>

namespace pc {

// The program terminated through DOS (INT 21h AH=4Ch) or its extender.
struct ProgramExit {
    int return_code = 0;
};

// The host ended the run: --frames reached, a signal, an output failure.
// `exit_code` is the process exit code the host wants.
struct HostStop {
    int exit_code = 0;
};

}  // namespace pc
