// The intro's frame pieces on a fresh machine, wired as the intro wires
// them, without the scenes: setup, timer, keyboard handler, shutdown,
// fade-out and module loader. Also a hook on any real-mode interrupt.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "invite/extender/extender.h"
#include "invite/services/fade_out.h"
#include "invite/services/frame_timer.h"
#include "invite/services/keyboard_handler.h"
#include "invite/sequence/module_loader.h"
#include "invite/sequence/shutdown.h"
#include "invite/sequence/sound_setup.h"
#include "invite/music/sound_system.h"
#include "scripted_console.h"

namespace invite_test {

// Puts `hook` in front of real-mode interrupt n; it calls `original()` to
// pass the call on.
inline void hook_interrupt(pc::Machine& m, std::uint8_t n,
                           std::function<void(pc::Registers&, const std::function<void()>& original)> hook) {
    const pc::FarPointer original = m.real_mode_vector(n);
    m.set_real_mode_vector(n, m.place_rom_routine([&m, original, hook](pc::Registers& r) {
        hook(r, [&] { m.call_real_mode(original, r); });
    }));
}

struct FrameRig {
    FrameRig(std::string_view tail, std::filesystem::path dos_directory = ".", std::uint32_t xms_kb = 16384)
        : machine({.extended_kb = xms_kb, .dos_directory = std::move(dos_directory)}, nullptr, &console),
          extender(machine, tail) {
        machine.set_key_source(&console);
    }

    ScriptedConsole console;
    pc::Machine machine;
    invite::Extender extender;
    invite::SoundSystem sound{extender};
    invite::SoundSetup setup{extender, sound};
    invite::FrameTimer timer{machine, extender};
    invite::KeyboardHandler keyboard{machine, extender};
    invite::Shutdown shutdown{extender, timer, keyboard, sound, setup};
    invite::FadeOut fade_out{machine, sound, [this] { shutdown.shutdown_sequence(); }};
    invite::ModuleLoader loader{extender, [this](std::uint32_t message) { shutdown.error_exit(message); }};

    // The start-up up to the module, as the main sequence runs it.
    void start_up() {
        machine.sti();
        setup.sound_setup();
        timer.install();
        keyboard.install();
    }
    // Runs `body` to the program's end; false if it did not end.
    template <class Body>
    bool runs_to_exit(Body body) {
        try {
            body();
        } catch (const pc::ProgramExit& e) {
            return e.return_code == 0;
        }
        return false;
    }
};

inline const std::string credits_message =
    "Big thanks go to Brok for PMODE.\r\n"
    "BTW, the sound system is Vantreel' MTM player.\r\n"
    "Sorry for that, but we had no time.\r\n";

}  // namespace invite_test
