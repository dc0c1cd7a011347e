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
    constexpr auto down = host::KeyMotion::press, up = host::KeyMotion::release, held = host::KeyMotion::repeat;
    struct Row {
        const char* position;
        host::KeyMotion motion;
        std::vector<ViewerKey> viewer;
        std::vector<std::uint8_t> program;
        bool lets_run = false;  // a pause lets the program have it
    };
    const Row rows[] = {
        {"KeyA", down, {}, {0x1E}},
        {"KeyA", up, {}, {0x9E}},
        {"Delete", down, {}, {0xE0, 0x53}},  // an extended key: E0h first
        {"Delete", up, {}, {0xE0, 0xD3}},
        {"NumpadEnter", down, {}, {0xE0, 0x1C}},
        {"Escape", down, {}, {0x01}, true},
        {"Escape", up, {}, {0x81}},
        {"Space", down, {ViewerKey::pause}, {}},
        {"Space", up, {}, {}},  // a viewer's key's release goes nowhere
        {"ArrowLeft", down, {ViewerKey::back_5s}, {}},
        {"BracketRight", down, {ViewerKey::faster}, {}},
        {"Backspace", down, {ViewerKey::normal_speed}, {}},
        {"Tab", down, {ViewerKey::fast_forward}, {}},
        {"Tab", up, {ViewerKey::fast_forward_end}, {}},  // held: its release ends it
        {"Digit0", down, {ViewerKey::volume_up}, {}},
        {"Digit1", down, {}, {0x02}},  // the menu's digits are the program's
        {"F13", down, {}, {}},         // no key of the PC keyboard
        {"", down, {}, {}},
        {"keya", down, {}, {}},  // positions are case-sensitive
        // Held: a key that steps acts again, a toggle once; the program's
        // keys repeat their make code.
        {"ArrowRight", held, {ViewerKey::forward_5s}, {}},
        {"Comma", held, {ViewerKey::step_back}, {}},
        {"Digit9", held, {ViewerKey::volume_down}, {}},
        {"Space", held, {}, {}},
        {"KeyM", held, {}, {}},
        {"Tab", held, {}, {}},
        {"KeyL", held, {}, {}},
        {"KeyA", held, {}, {0x1E}},
        {"Escape", held, {}, {0x01}, true},
    };
    for (const Row& r : rows) {
        host::ViewerAsks asks;
        std::vector<std::uint8_t> program;
        host::sort_key_event(r.position, r.motion, asks, program);
        EXPECT_EQ(asks.keys, r.viewer) << r.position << " motion " << static_cast<int>(r.motion);
        EXPECT_EQ(program, r.program) << r.position << " motion " << static_cast<int>(r.motion);
        EXPECT_EQ(asks.let_run, r.lets_run) << r.position << " motion " << static_cast<int>(r.motion);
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
