// The intro's parts on one machine, each wired to the parts it uses: the
// extender, the sound system and its setup, the frame timer, the keyboard
// handler, the shutdown, the fade-out (whose last step runs the shutdown
// sequence), the video pages and the module loader. The intro runs them;
// tests run them one at a time.
#pragma once

#include <string_view>

#include "invite/extender/extender.h"
#include "invite/music/sound_system.h"
#include "invite/services/keyboard_handler.h"
#include "invite/sequence/module_loader.h"
#include "invite/sequence/shutdown.h"
#include "invite/sequence/sound_setup.h"
#include "invite/services/fade_out.h"
#include "invite/services/frame_timer.h"
#include "invite/services/video.h"
#include "invite/visuals/scenes.h"

namespace pc {
class Machine;
}

namespace invite {

struct IntroParts {
    IntroParts(pc::Machine& machine, std::string_view command_tail)
        : extender(machine, command_tail),
          sound(extender),
          setup(extender, sound),
          timer(machine, extender),
          keyboard(machine, extender),
          shutdown(extender, timer, keyboard, sound, setup),
          fade_out(machine, sound, [this] { shutdown.shutdown_sequence(); }),
          video(machine, extender, timer, fade_out),
          loader(extender, [this](std::uint32_t message) { shutdown.error_exit(message); }) {}
    // The parts hold references to one another.
    IntroParts(const IntroParts&) = delete;
    IntroParts& operator=(const IntroParts&) = delete;

    // What a scene runs on.
    SceneContext context() { return SceneContext{video, timer, fade_out}; }

    Extender extender;
    SoundSystem sound;
    SoundSetup setup;
    FrameTimer timer;
    KeyboardHandler keyboard;
    Shutdown shutdown;
    FadeOut fade_out;
    Video video;
    ModuleLoader loader;
};

}  // namespace invite
