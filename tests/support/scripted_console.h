// A DOS console for tests: records what is printed and answers key reads
// from a script (end of script reads as ESC, as the BIOS does at end of input).
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "pc/sinks.h"

namespace invite_test {

struct ScriptedConsole final : pc::Console {
    std::string printed;
    std::deque<pc::KeyPress> keys;
    std::function<void(const std::string&)> on_write;

    void write(std::span<const std::uint8_t> bytes) override {
        const std::string text(bytes.begin(), bytes.end());
        printed += text;
        if (on_write) on_write(text);
    }
    std::optional<pc::KeyPress> read_key() override {
        if (keys.empty()) return std::nullopt;
        const pc::KeyPress k = keys.front();
        keys.pop_front();
        return k;
    }
    void type(std::uint8_t ascii, std::uint8_t scan = 0) { keys.push_back({ascii, scan}); }
};

}  // namespace invite_test
