#include "host/outputs/libav.h"

#include <dlfcn.h>

#include <array>
#include <string>

namespace host::libav {

namespace {

struct Loaded {
    Functions functions;
    std::string error;  // empty once everything is found
};

// Why `name` did not load, in the loader's words unless it is not there:
// a library that is there may fail for want of memory or a broken file.
std::string load_failure(const std::string& name) {
    const char* said = dlerror();
    std::string reason = said ? said : "";
    if (reason.compare(0, name.size() + 2, name + ": ") == 0) reason.erase(0, name.size() + 2);
    if (reason.empty() || reason.find("No such file or directory") != std::string::npos)
        return name + " is not installed";
    return name + " cannot be loaded (" + reason + ")";
}

Loaded load_now() {
    Loaded loaded;
    const std::array<std::string, 4> names = {
        "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR),
        "libswresample.so." + std::to_string(LIBSWRESAMPLE_VERSION_MAJOR),
        "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR),
        "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR),
    };
    std::array<void*, 4> handles{};
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Kept open for the rest of the process: the recorder's encoders run in them.
        handles[i] = dlopen(names[i].c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handles[i]) {
            loaded.error = load_failure(names[i]);
            return loaded;
        }
    }
    const auto find = [&](const char* name) -> void* {
        for (void* h : handles)
            if (void* f = dlsym(h, name)) return f;
        if (loaded.error.empty()) loaded.error = std::string(name) + " is missing from ffmpeg's libraries";
        return nullptr;
    };
#define DEMOS_LIBAV_FIND(name) loaded.functions.name = reinterpret_cast<decltype(&::name)>(find(#name));
    DEMOS_LIBAV_FUNCTIONS(DEMOS_LIBAV_FIND)
#undef DEMOS_LIBAV_FIND
    return loaded;
}

}  // namespace

const Functions* load(std::string& error) {
    static const Loaded loaded = load_now();
    error = loaded.error;
    return loaded.error.empty() ? &loaded.functions : nullptr;
}

}  // namespace host::libav
