#include <SDL.h>
#include "invite/music/sound_system.h"
