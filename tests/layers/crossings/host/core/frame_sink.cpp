#include "host/outputs/frame_output.h"
#include "host/sdl/window.h"
#include "host/posix/terminal.h"
#include <SDL.h>
#include "pacing.h"
