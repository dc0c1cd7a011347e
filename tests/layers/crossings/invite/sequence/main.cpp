#include "host/run.h"
#include "invite/sequence/intro.h"
