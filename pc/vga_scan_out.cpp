// Placeholder until the VGA lands.
#include "pc/vga.h"

namespace pc {

void Vga::scan_out(std::uint16_t, Picture& out) const {
    out.width = 320;
    out.height = 200;
    out.rgb.assign(320 * 200 * 3, 0);
}

}  // namespace pc
