// Builds the two logo images from text art (20 rows of 300 characters, '#'
// lettering, '.' background). The first logo's lettering is stored as 1, the
// second's as 254, so that their sum tells which logo covers a pixel. Usage:
//   make_logo_images LOGO1.txt LOGO2.txt OUT.cpp
#include "art.h"
#include "embed.h"

int main(int argc, char** argv) {
    if (argc != 4) invite_assets::fail("usage: make_logo_images LOGO1.txt LOGO2.txt OUT.cpp");
    std::vector<std::uint8_t> images = invite_assets::read_logo(argv[1]);
    for (std::uint8_t v : invite_assets::read_logo(argv[2])) images.push_back(v ? 254 : 0);
    invite_assets::write_source(argv[3], {{"logo_images", images}});
}
