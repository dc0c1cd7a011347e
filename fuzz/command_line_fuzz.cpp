// The command line parser on any arguments (the input split at NUL bytes),
// for a program with --xms and one without, and the --keys and --screenshot
// lists on the whole input as their value. A command line taken must hold
// what the parser promises.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "host/cli/options.h"

namespace {

void parse(const std::vector<std::string>& arguments) {
    for (const bool takes_xms : {false, true}) {
        const host::ProgramInfo info{"fuzzed", "a program under fuzzing", takes_xms};
        const host::ParsedCommandLine parsed = host::parse_command_line(arguments, info);
        if (!parsed.error.empty()) continue;
        const host::Options& o = parsed.options;
        fuzz_check(parsed.command_tail.size() <= host::max_command_tail, "a command tail longer than DOS takes");
        fuzz_check(parsed.command_tail == host::dos_command_tail(o.dos_arguments), "the tail is not the DOS arguments");
        fuzz_check(
            std::is_sorted(o.keys.begin(), o.keys.end(),
                           [](const host::ScriptedKey& a, const host::ScriptedKey& b) { return a.frame < b.frame; }),
            "scripted keys out of frame order");
        fuzz_check(!o.frames || *o.frames >= 1, "--frames below 1");
        fuzz_check(takes_xms || o.xms_kb == host::Options{}.xms_kb, "--xms taken by a program without it");
        for (const host::Screenshot& s : o.screenshots) fuzz_check(!s.file.empty(), "a screenshot without a file");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    std::vector<std::string> arguments;
    std::size_t start = 0;
    for (std::size_t end; (end = input.find('\0', start)) != std::string::npos; start = end + 1)
        arguments.push_back(input.substr(start, end - start));
    arguments.push_back(input.substr(start));
    parse(arguments);

    parse({"--keys", input});
    parse({"--screenshot", input});
    return 0;
}
