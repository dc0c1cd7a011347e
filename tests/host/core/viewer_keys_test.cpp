// A key event by its position, as the page hands it over: the viewer's keys
// to the viewer on a press only, every other key of the PC keyboard to the
// program as set 1 bytes, anything else nowhere; ESC lets a pause go.
#include "host/core/viewer_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(ViewerKeys, AKeyEventGoesToTheViewerOrToTheProgramByItsPosition) {
    using host::ViewerKey;
    struct Row {
        const char* position;
        bool down;
        std::vector<ViewerKey> viewer;
        std::vector<std::uint8_t> program;
        bool lets_run = false;  // a pause lets the program have it
    };
    const Row rows[] = {
        {"KeyA", true, {}, {0x1E}},
        {"KeyA", false, {}, {0x9E}},
        {"Delete", true, {}, {0xE0, 0x53}},  // an extended key: E0h first
        {"Delete", false, {}, {0xE0, 0xD3}},
        {"NumpadEnter", true, {}, {0xE0, 0x1C}},
        {"Escape", true, {}, {0x01}, true},
        {"Escape", false, {}, {0x81}},
        {"Space", true, {ViewerKey::pause}, {}},
        {"Space", false, {}, {}},  // a viewer's key's release goes nowhere
        {"ArrowLeft", true, {ViewerKey::back_5s}, {}},
        {"BracketRight", true, {ViewerKey::faster}, {}},
        {"Backspace", true, {ViewerKey::normal_speed}, {}},
        {"Tab", true, {ViewerKey::fast_forward}, {}},
        {"Tab", false, {ViewerKey::fast_forward_end}, {}},  // held: its release ends it
        {"Digit0", true, {ViewerKey::volume_up}, {}},
        {"Digit1", true, {}, {0x02}},  // the menu's digits are the program's
        {"F13", true, {}, {}},         // no key of the PC keyboard
        {"", true, {}, {}},
        {"keya", true, {}, {}},  // positions are case-sensitive
    };
    for (const Row& r : rows) {
        host::ViewerAsks asks;
        std::vector<std::uint8_t> program;
        host::sort_key_event(r.position, r.down, asks, program);
        EXPECT_EQ(asks.keys, r.viewer) << r.position << (r.down ? " down" : " up");
        EXPECT_EQ(program, r.program) << r.position << (r.down ? " down" : " up");
        EXPECT_EQ(asks.let_run, r.lets_run) << r.position << (r.down ? " down" : " up");
    }
}

// No position is bound twice, nor a viewer's key but help (? and F1, as
// media players and programs have it).
TEST(ViewerKeys, EachPositionAndEachKeyIsBoundOnce) {
    std::vector<host::ViewerKey> bound;
    for (const host::ViewerKeyBinding& b : host::viewer_key_bindings()) {
        EXPECT_EQ(host::viewer_key_at(b.position), b.key) << b.position;
        EXPECT_EQ(std::count(bound.begin(), bound.end(), b.key),
                  b.key == host::ViewerKey::help && bound.size() > 0 && bound.back() == host::ViewerKey::help ? 1 : 0)
            << b.position;
        bound.push_back(b.key);
    }
}

}  // namespace
