#include "host/core/text_screen.h"
#include "host/sdl/window_keys.h"
