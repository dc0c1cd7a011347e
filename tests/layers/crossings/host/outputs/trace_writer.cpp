#include "host/cli/options.h"
#include "host/core/run_loop.h"
