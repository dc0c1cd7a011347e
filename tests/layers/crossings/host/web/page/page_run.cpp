#include "host/core/pacing.h"
#include "host/posix/signals.h"
#include "host/sdl/audio.h"
