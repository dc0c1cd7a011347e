/*
 * Opens the libraries at the first request and fills a table of function pointers that the rest of
 * the process shares. A caller goes through load first, which reports failure; sdl() then hands
 * out the same table without checking.
 */
#include "host/sdl/sdl_library.h"

#include <dlfcn.h>

namespace host::sdl_library {

struct Loaded {
    Functions functions;
    std::string error;
};

namespace {

Loaded open_libraries() {
    Loaded loaded;
    // Kept open for the rest of the process.
    void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        loaded.error = "libSDL2-2.0.so.0 is not installed";
        return loaded;
    }
// Only the first missing name is kept as the error; the search still goes on through the list.
#define DEMOS_SDL_FIND(name)                                                           \
    loaded.functions.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
    if (!loaded.functions.name && loaded.error.empty()) loaded.error = #name " is missing from libSDL2";
    DEMOS_SDL_FUNCTIONS(DEMOS_SDL_FIND)
#undef DEMOS_SDL_FIND
    loaded.functions.SDL_GetWindowWMInfo = dlsym(handle, "SDL_GetWindowWMInfo");
    // Failure here sets no error, since X11 is optional.
    if (void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL))
        loaded.functions.XGetGeometry = dlsym(x11, "XGetGeometry");
    return loaded;
}

}  // namespace

const Loaded& libraries() {
    // Initialised once, even with several threads; a failure is remembered too, not retried.
    static const Loaded loaded = open_libraries();
    return loaded;
}

const Functions* load(std::string& error) {
    const Loaded& loaded = libraries();
    error = loaded.error;
    return loaded.error.empty() ? &loaded.functions : nullptr;
}

}  // namespace host::sdl_library

namespace host {

const sdl_library::Functions& sdl() { return sdl_library::libraries().functions; }

}  // namespace host
