/*
 * Opens giflib with dlopen and fills a table of its function pointers, once per process. Later
 * calls to load() give the same table or the same error.
 */
#include "host/outputs/giflib.h"

#include <dlfcn.h>

namespace host::giflib {

namespace {

struct Loaded {
    Functions functions;
    std::string error;  // empty once everything is found
};

Loaded load_now() {
    Loaded loaded;
    static_assert(GIFLIB_MAJOR == 5, "giflib 5 is libgif.so.7");
    const std::string name = "libgif.so.7";
    // Kept open for the rest of the process.
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* said = dlerror();
        const std::string reason = said ? said : "";
        // A missing file, or no reason at all, reads "libgif.so.7 is not installed"; other reasons
        // keep the loader's own words.
        loaded.error = reason.empty() || reason.find("No such file or directory") != std::string::npos
                           ? name + " is not installed"
                           : name + " cannot be loaded (" + reason + ")";
        return loaded;
    }
    const auto find = [&](const char* function) -> void* {
        void* f = dlsym(handle, function);
        // Names the first missing function; later ones don't overwrite it, and the set error makes
        // load() return nullptr.
        if (!f && loaded.error.empty()) loaded.error = std::string(function) + " is missing from " + name;
        return f;
    };
#define DEMOS_GIFLIB_FIND(name) loaded.functions.name = reinterpret_cast<decltype(&::name)>(find(#name));
    DEMOS_GIFLIB_FUNCTIONS(DEMOS_GIFLIB_FIND)
#undef DEMOS_GIFLIB_FIND
    return loaded;
}

}  // namespace

const Functions* load(std::string& error) {
    static const Loaded loaded = load_now();
    error = loaded.error;
    return loaded.error.empty() ? &loaded.functions : nullptr;
}

}  // namespace host::giflib
