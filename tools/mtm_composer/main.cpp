// mtm_composer OUTPUT: writes the intro's music module to OUTPUT.
// Run by hand (or through the regenerate_kalv target) after changing the
// score or the instruments; data/KALV.MTM is its output, committed.
#include <cstdio>
#include <exception>
#include <fstream>

#include "tools/mtm_composer/kalv_song.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mtm_composer OUTPUT.MTM\n");
        return 2;
    }
    try {
        const std::vector<uint8_t> bytes = mtm::kalv_file();
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "mtm_composer: cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mtm_composer: %s\n", e.what());
        return 1;
    }
    return 0;
}
