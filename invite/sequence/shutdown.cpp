/*
 * Both exits put back the text mode, the frame timer and the keyboard, print the credits if due,
 * shut down the sound system and leave through the extender. The order of the first steps differs,
 * and the error exit prints its own message last, just before it leaves.
 */
#include "invite/sequence/shutdown.h"

#include "invite/extender/extender.h"
#include "invite/services/dos_console.h"
#include "invite/services/frame_timer.h"
#include "invite/services/keyboard_handler.h"
#include "invite/sequence/sound_setup.h"
#include "invite/music/sound_system.h"

namespace invite {

Shutdown::Shutdown(Extender& extender, FrameTimer& timer, KeyboardHandler& keyboard, SoundSystem& sound,
                   const SoundSetup& setup)
    : extender_(extender), timer_(timer), keyboard_(keyboard), sound_(sound), setup_(setup) {
    credits_message_ = extender.place_static(
        "Big thanks go to Brok for PMODE.\r\n"
        "BTW, the sound system is Vantreel' MTM player.\r\n"
        "Sorry for that, but we had no time.\r\n$");
}

void Shutdown::set_text_mode() {
    RegisterBlock regs = extender_.register_block();
    // BIOS function 00h with mode 3, 80 by 25 text. Setting the mode also clears the screen, so
    // both exits do it before they print.
    regs.set_ax(0x0003);
    extender_.real_mode_interrupt(0x10, regs.offset());
}

// A handler that was never installed has nothing to put back.
void Shutdown::remove_frame_timer() {
    if (timer_.installed()) timer_.remove();
}

void Shutdown::remove_keyboard_handler() {
    if (keyboard_.installed()) keyboard_.remove();
}

void Shutdown::print_credits_when_the_menu_was_used() {
    // The flag is also 0 when a sound switch was given but its parameter was refused, as the menu
    // ran then too.
    if (setup_.switch_accepted() == 0) print_text(extender_, credits_message_);
}

void Shutdown::shutdown_sequence() {
    set_text_mode();
    remove_frame_timer();
    remove_keyboard_handler();
    print_credits_when_the_menu_was_used();
    sound_.shut_down();
    extender_.exit();
}

void Shutdown::error_exit(std::uint32_t message) {
    remove_frame_timer();
    remove_keyboard_handler();
    set_text_mode();
    print_credits_when_the_menu_was_used();
    sound_.shut_down();  // never initialised: returns at once
    print_text(extender_, message);
    extender_.exit();
}

}  // namespace invite
