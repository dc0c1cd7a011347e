/*
 * Fills one table of ffmpeg's functions from four shared libraries and hands it out at each call,
 * or an error in its place.
 */
#include "host/outputs/libav.h"

#include <array>
#include <string>

#include "host/outputs/shared_libraries.h"

namespace host::libav {

namespace {

LoadedFunctions<Functions> load_now() {
    // Struct layouts may change between major versions, so each name carries the major of the
    // headers compiled in.
    const std::array<std::string, 4> names = {
        "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR),
        "libswresample.so." + std::to_string(LIBSWRESAMPLE_VERSION_MAJOR),
        "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR),
        "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR),
    };
    // The recorder's encoders run in them.
    return load_functions<Functions>(names, "ffmpeg's libraries", [](SharedLibraries& libraries, Functions& f) {
#define DEMOS_LIBAV_FIND(name) f.name = reinterpret_cast<decltype(&::name)>(libraries.find(#name));
        DEMOS_LIBAV_FUNCTIONS(DEMOS_LIBAV_FIND)
#undef DEMOS_LIBAV_FIND
    });
}

}  // namespace

const Functions* load(std::string& error) {
    // Initialised once, even if several threads arrive together.
    static const LoadedFunctions<Functions> loaded = load_now();
    return loaded.get(error);
}

}  // namespace host::libav
