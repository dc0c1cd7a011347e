// The canvas's sharp scaling, for the page's script (page_screen.js): the
// window's own scaler (host/outputs/sharp_scale.h), in wasm SIMD, so that the
// canvas shows the window's very pixels at the cost of native code. The
// script puts each new picture here and asks for it at the canvas's size
// when the picture or the size changes; it lives as long as the page, past
// the program's end (the last picture stays on the canvas).
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "host/outputs/sharp_scale.h"
#include "pc/vga.h"

namespace host::web {

namespace {

class PageScaler {
public:
    std::uint8_t* picture(int width, int height) {
        picture_.width = width;
        picture_.height = height;
        picture_.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
        return picture_.rgb.data();
    }

    const std::uint32_t* scale(int width, int height) {
        scaled_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        // Bytes red, green, blue, alpha: the canvas's RGBA.
        scaler_.scale(picture_, {.red_shift = 0, .green_shift = 8, .blue_shift = 16, .alpha_mask = 0xFF000000}, width,
                      height, scaled_.data(), width);
        return scaled_.data();
    }

private:
    pc::Picture picture_;
    SharpScaler scaler_;
    std::vector<std::uint32_t> scaled_;
};

PageScaler& page_scaler() {
    static PageScaler scaler;
    return scaler;
}

}  // namespace

}  // namespace host::web

extern "C" {

// Room for a picture of width x height RGB bytes, which the script fills.
EMSCRIPTEN_KEEPALIVE std::uint8_t* page_scaler_picture(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    return host::web::page_scaler().picture(width, height);
}

// The picture scaled to width x height RGBA pixels, until the next call.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* page_scaler_scale(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    return host::web::page_scaler().scale(width, height);
}
}
