// The window's sharp scaling of one picture, for the page test to hold the
// canvas against: reads width x height RGB bytes on stdin and writes the
// picture scaled to WIDTH x HEIGHT as RGBA bytes (the canvas's order).
//   sharp_scale_tool width height WIDTH HEIGHT < rgb > rgba
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/outputs/sharp_scale.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fputs("usage: sharp_scale_tool width height WIDTH HEIGHT < rgb > rgba\n", stderr);
        return 2;
    }
    pc::Picture picture;
    picture.width = std::atoi(argv[1]);
    picture.height = std::atoi(argv[2]);
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    if (picture.width <= 0 || picture.height <= 0 || width <= 0 || height <= 0) {
        std::fputs("sharp_scale_tool: sizes must be positive\n", stderr);
        return 2;
    }
    picture.rgb.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3);
    if (std::fread(picture.rgb.data(), 1, picture.rgb.size(), stdin) != picture.rgb.size()) {
        std::fputs("sharp_scale_tool: short picture on stdin\n", stderr);
        return 1;
    }
    std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    host::SharpScaler scaler;
    // Little-endian RGBA: red in the lowest byte.
    scaler.scale(picture, host::PixelLayout{0, 8, 16, 0xFF000000u}, width, height, out.data(), width);
    std::fwrite(out.data(), 4, out.size(), stdout);
    return 0;
}
