#include "host/core/run.h"
#include "invite/sequence/intro.h"
