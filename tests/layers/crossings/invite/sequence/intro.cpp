#include "host/cli/options.h"
