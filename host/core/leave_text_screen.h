// The text screen the program left, printed on standard output where a
// terminal run leaves it.
#pragma once

#include <functional>

#include "host/core/program_end.h"
#include "pc/vga.h"

namespace host {

// Prints the text screen the program left (in colour or not), and fails the
// run when standard output did not take all of it or anything written before
// (`write_error`, the console's own error number, wins over the flush's).
void leave_text_screen(ProgramEnd& end, const pc::Vga& vga, bool colour, const std::function<int()>& write_error);

}  // namespace host
