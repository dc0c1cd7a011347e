#include "host/run_loop.h"
#include "pc/machine.h"
#include "host/window.h"
#include "window.h"
#include <SDL.h>
