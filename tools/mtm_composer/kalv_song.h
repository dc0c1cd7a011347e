// "Kalv", the intro's music: an original piece in A minor at 96 beats a
// minute (speed 6), eight channels, sixteen patterns of four bars: intro,
// theme, variation, break, return of the theme, outro. A pattern lasts ten
// seconds, about as long as a text page stays on screen.
//
// After changing the score or the instruments, rewrite the stored file with
// `ninja -C build regenerate_kalv`; listen with
// `build/tools/mtm_composer/mtm_render data/KALV.MTM kalv.wav`.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/mtm_composer/mtm_module.h"

namespace mtm {

// The module, built from nothing but this program: the same bytes every run.
Module compose_kalv();

// Its file image, as stored in data/KALV.MTM.
std::vector<uint8_t> kalv_file();

}  // namespace mtm
