// The entry point every fuzz target defines: one input, from libFuzzer or
// from the seed replayer. An input that breaks a rule of the code under test
// ends in fuzz_check's abort, which libFuzzer reports like a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

inline void fuzz_check(bool holds, const char* rule) {
    if (holds) return;
    std::fprintf(stderr, "broken: %s\n", rule);
    std::abort();
}
