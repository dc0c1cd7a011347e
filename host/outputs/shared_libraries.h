// Shared libraries opened at a recording's first use and kept open for the
// rest of the process, and the functions looked up in them by name.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace host {

class SharedLibraries {
public:
    // Opens `names` in turn and stops at the first that fails; `functions_from`
    // is what a missing function is said to be missing from.
    SharedLibraries(std::span<const std::string> names, std::string functions_from);

    // `function` from the first of the libraries that has it; nullptr, and
    // error() says so if it says nothing yet, when none has.
    void* find(const char* function);

    // Why a library did not open or the first missing function; empty while
    // everything is found.
    const std::string& error() const { return error_; }

private:
    std::vector<void*> handles_;
    std::string functions_from_;
    std::string error_;
};

// A table of function pointers as it was filled from SharedLibraries.
template <class Functions>
struct LoadedFunctions {
    Functions functions;
    std::string error;  // empty once everything is found

    // The table, or nullptr with `why` saying what was missing.
    const Functions* get(std::string& why) const {
        why = error;
        return error.empty() ? &functions : nullptr;
    }
};

// The table that `fill(libraries, functions)` fills from `names` once they
// are open (see SharedLibraries), or why it could not.
template <class Functions, class Fill>
LoadedFunctions<Functions> load_functions(std::span<const std::string> names, std::string functions_from, Fill fill) {
    LoadedFunctions<Functions> loaded;
    SharedLibraries libraries(names, std::move(functions_from));
    if (libraries.error().empty()) fill(libraries, loaded.functions);
    loaded.error = libraries.error();
    return loaded;
}

}  // namespace host
