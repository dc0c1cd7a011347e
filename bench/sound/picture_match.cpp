// Finds, for each new picture in a screen capture of a window, the frame of
// the program it shows: both as raw 8-bit grey frames of one small size
// (ffmpeg scales them), the capture's frames in capture order, the
// program's one for each frame it made (a headless run's --record). A
// capture frame unlike the one before it is a new picture; it is matched,
// least absolute difference, to the program's frames from the last match
// on (pictures come in order), the earliest of equals.
//
//   picture-match CAPTURE.grey PROGRAM.grey WIDTH HEIGHT
//
// prints "picture CAPTURE_INDEX PROGRAM_FRAME MEAN_DIFFERENCE" for each.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<std::uint8_t> read_all(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

long difference(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
    long d = 0;
    for (std::size_t i = 0; i < n; ++i) d += std::labs(static_cast<long>(a[i]) - static_cast<long>(b[i]));
    return d;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: picture-match CAPTURE.grey PROGRAM.grey WIDTH HEIGHT\n");
        return 2;
    }
    const std::vector<std::uint8_t> capture = read_all(argv[1]), program = read_all(argv[2]);
    const std::size_t size = std::strtoul(argv[3], nullptr, 10) * std::strtoul(argv[4], nullptr, 10);
    if (size == 0 || capture.size() < size || program.size() < size) {
        std::fprintf(stderr, "picture-match: no frames\n");
        return 1;
    }
    const std::size_t captured = capture.size() / size, frames = program.size() / size;
    // Pictures come in order, at most this many frames apart (a stall of the window).
    const std::size_t reach = 400;
    std::size_t last = 0;
    bool first = true;
    for (std::size_t c = 0; c < captured; ++c) {
        const std::uint8_t* shot = &capture[c * size];
        if (c > 0 && difference(shot, shot - size, size) == 0) continue;
        const std::size_t from = first ? 0 : last, to = first ? frames : std::min(frames, last + reach);
        long best = -1;
        std::size_t at = from;
        for (std::size_t f = from; f < to; ++f) {
            const long d = difference(shot, &program[f * size], size);
            if (best < 0 || d < best) best = d, at = f;
        }
        first = false;
        last = at;
        std::printf("picture %zu %zu %.2f\n", c, at, static_cast<double>(best) / static_cast<double>(size));
    }
    return 0;
}
