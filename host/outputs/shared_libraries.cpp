#include "host/outputs/shared_libraries.h"

#include <dlfcn.h>

#include <utility>

namespace host {

namespace {

// Why `name` did not open, in the loader's words unless it is not there:
// a library that is there may fail for want of memory or a broken file.
std::string open_failure(const std::string& name) {
    const char* said = dlerror();
    std::string reason = said ? said : "";
    if (reason.compare(0, name.size() + 2, name + ": ") == 0) reason.erase(0, name.size() + 2);
    if (reason.empty() || reason.find("No such file or directory") != std::string::npos)
        return name + " is not installed";
    return name + " cannot be loaded (" + reason + ")";
}

}  // namespace

SharedLibraries::SharedLibraries(std::span<const std::string> names, std::string functions_from)
    : functions_from_(std::move(functions_from)) {
    for (const std::string& name : names) {
        // Never closed: what was found in it runs until the process ends.
        void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            error_ = open_failure(name);
            return;
        }
        handles_.push_back(handle);
    }
}

void* SharedLibraries::find(const char* function) {
    for (void* handle : handles_)
        if (void* f = dlsym(handle, function)) return f;
    if (error_.empty()) error_ = std::string(function) + " is missing from " + functions_from_;
    return nullptr;
}

}  // namespace host
