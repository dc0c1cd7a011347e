#include "advert/advert.h"
#include "host/core/run.h"
