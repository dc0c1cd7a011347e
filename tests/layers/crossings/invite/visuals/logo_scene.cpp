#include "invite/services/video.h"
#include "invite/sequence/intro.h"
