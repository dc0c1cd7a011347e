#include <SDL.h>
#include "host/posix/terminal.h"
#include "host/web/page/page_clock.h"
