// The two ways out of the intro after the setup: the shutdown sequence at
// the end of the fade-out, and the error exit of the module loading.
#pragma once

#include <cstdint>

namespace invite {

class Extender;
class FrameTimer;
class KeyboardHandler;
class SoundSetup;
class SoundSystem;

class Shutdown {
public:
    Shutdown(Extender& extender, FrameTimer& timer, KeyboardHandler& keyboard, SoundSystem& sound,
             const SoundSetup& setup);

    [[noreturn]] void shutdown_sequence();
    // Ends the program with one of the "$"-ended messages at program offset
    // `message`, printed after the credits message.
    [[noreturn]] void error_exit(std::uint32_t message);

    std::uint32_t credits_message() const { return credits_message_; }

private:
    void set_text_mode();
    void remove_frame_timer();
    void remove_keyboard_handler();
    void print_credits_when_the_menu_was_used();

    Extender& extender_;
    FrameTimer& timer_;
    KeyboardHandler& keyboard_;
    SoundSystem& sound_;
    const SoundSetup& setup_;
    std::uint32_t credits_message_ = 0;
};

}  // namespace invite
