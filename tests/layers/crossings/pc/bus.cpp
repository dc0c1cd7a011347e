#include <cstdint>
#include "pc/machine.h"
#include "host/run.h"
