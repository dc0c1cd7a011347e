// giflib, loaded at the first GIF recording rather than at start-up, as
// ffmpeg's libraries are for the videos: a run that writes no GIF never
// loads it.
#pragma once

#include <gif_lib.h>

#include <string>

namespace host::giflib {

// The functions the GIF recorder calls, by their own names.
// clang-format off
#define DEMOS_GIFLIB_FUNCTIONS(X) \
    X(EGifOpen) \
    X(EGifCloseFile) \
    X(EGifPutScreenDesc) \
    X(EGifPutImageDesc) \
    X(EGifSetGifVersion) \
    X(EGifPutLine) \
    X(EGifPutExtension) \
    X(EGifPutExtensionLeader) \
    X(EGifPutExtensionBlock) \
    X(EGifPutExtensionTrailer) \
    X(GifMakeMapObject) \
    X(GifFreeMapObject) \
    X(GifErrorString)
// clang-format on

struct Functions {
#define DEMOS_GIFLIB_POINTER(name) decltype(&::name) name = nullptr;
    DEMOS_GIFLIB_FUNCTIONS(DEMOS_GIFLIB_POINTER)
#undef DEMOS_GIFLIB_POINTER
};

// The library of the version this program was built with, loaded once;
// nullptr when it or one of its functions is missing, with `error` saying
// which.
const Functions* load(std::string& error);

}  // namespace host::giflib
