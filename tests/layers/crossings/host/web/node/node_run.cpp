#include "host/posix/terminal.h"
#include "host/web/page/web_audio.h"
