#include "host/window.h"
#include "pc/machine.h"
#include "frame_timer.h"
