// Where the DOS console is. A terminal, or a pipe or file with data on
// standard input, keeps it in the terminal; a desktop start (standard input
// at /dev/null, an empty file, a closed pipe or no input at all) puts it in
// the window, so that the menu can be answered and the last text screen
// seen. --console window|terminal says it outright.
#pragma once

#include "host/cli/options.h"

namespace host {

// Whether standard input (`fd`) looks like a desktop start: no user behind
// it and nothing to read.
bool input_is_desktop_start(int fd);

// True when the console is the window; never without a window.
bool console_in_window(ConsoleChoice choice, bool headless, int input_fd);

// Whether the text screen goes to `output_fd` in colour: automatic means
// only when it is a terminal.
bool text_in_colour(ColourChoice choice, int output_fd);

}  // namespace host
