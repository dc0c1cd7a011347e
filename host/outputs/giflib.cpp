#include "host/outputs/giflib.h"

#include <array>

#include "host/outputs/shared_libraries.h"

namespace host::giflib {

namespace {

LoadedFunctions<Functions> load_now() {
    static_assert(GIFLIB_MAJOR == 5, "giflib 5 is libgif.so.7");
    const std::array<std::string, 1> names = {"libgif.so.7"};
    return load_functions<Functions>(names, names[0], [](SharedLibraries& library, Functions& f) {
#define DEMOS_GIFLIB_FIND(name) f.name = reinterpret_cast<decltype(&::name)>(library.find(#name));
        DEMOS_GIFLIB_FUNCTIONS(DEMOS_GIFLIB_FIND)
#undef DEMOS_GIFLIB_FIND
    });
}

}  // namespace

const Functions* load(std::string& error) {
    static const LoadedFunctions<Functions> loaded = load_now();
    return loaded.get(error);
}

}  // namespace host::giflib
