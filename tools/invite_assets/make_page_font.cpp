// Builds the page font (255 glyphs of 8x12, one byte a pixel) from its text
// art. Usage: make_page_font FONT.txt OUT.cpp
#include "art.h"
#include "embed.h"

int main(int argc, char** argv) {
    if (argc != 3) invite_assets::fail("usage: make_page_font FONT.txt OUT.cpp");
    invite_assets::write_source(argv[2], {{"page_font", invite_assets::read_page_font(argv[1])}});
}
