#include "advert/advert.h"
#include "host/run.h"
