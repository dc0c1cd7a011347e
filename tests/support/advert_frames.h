// The advert's first frames as the VGA scans them out, for the benchmarks of
// what is done to a shown frame: two in a row, so that each conversion has
// work to do.
#pragma once

#include <array>

#include "advert/advert.h"
#include "pc/machine.h"

inline std::array<pc::Picture, 2> advert_frames() {
    pc::Machine machine;
    advert::Advert advert;
    advert.start_up(machine);
    std::array<pc::Picture, 2> frames;
    for (pc::Picture& p : frames) {
        advert.frame(machine);
        machine.vga().scan_out(machine.vga().start_address(), p);
    }
    return frames;
}
