// The intro's parts on a fresh machine, wired as the intro wires them,
// without the scenes, and a scripted console. Also a hook on any real-mode
// interrupt.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "invite/sequence/intro_parts.h"
#include "pc/machine.h"
#include "scripted_console.h"

namespace test_kit {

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
          parts(machine, tail) {
        machine.set_key_source(&console);
    }

    ScriptedConsole console;
    pc::Machine machine;
    invite::IntroParts parts;
    invite::Extender& extender = parts.extender;
    invite::SoundSystem& sound = parts.sound;
    invite::SoundSetup& setup = parts.setup;
    invite::FrameTimer& timer = parts.timer;
    invite::KeyboardHandler& keyboard = parts.keyboard;
    invite::Shutdown& shutdown = parts.shutdown;
    invite::FadeOut& fade_out = parts.fade_out;
    invite::ModuleLoader& loader = parts.loader;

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

}  // namespace test_kit
