#include <cstdint>
#include "pc/machine.h"
#include "host/core/run.h"
