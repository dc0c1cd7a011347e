// A DOS console for tests: records what is printed and, as the machine's key
// source, answers key reads from a script (end of script reads as ESC, as
// the BIOS does when no key is to come).
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "pc/sinks.h"

namespace test_kit {

struct ScriptedConsole final : pc::Console, pc::KeySource {
    std::string printed;
    std::deque<pc::KeyPress> keys;
    std::function<void(const std::string&)> on_write;

    void write(std::span<const std::uint8_t> bytes) override {
        const std::string text(bytes.begin(), bytes.end());
        printed += text;
        if (on_write) on_write(text);
    }
    pc::KeyWait key_wanted(pc::KeyQueue& queue) override {
        if (keys.empty()) return pc::KeyWait::no_more_keys;
        queue.keystroke(keys.front());
        keys.pop_front();
        return pc::KeyWait::key_given;
    }
    void type(std::uint8_t ascii, std::uint8_t scan = 0) { keys.push_back({ascii, scan}); }
};

}  // namespace test_kit
