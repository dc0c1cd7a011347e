#include "host/cli/options.h"
#include "host/core/frame_sink.h"
