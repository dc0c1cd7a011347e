// The intro: every piece of its state in one object, and the main sequence
// that runs it from the sound setup to the endless page loop. It ends only
// through the extender's exit (pc::ProgramExit): after the fade-out, on a
// module-loading error, or by ESC in the setup menu.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "invite/sequence/intro_parts.h"
#include "invite/visuals/scenes.h"
#include "invite/visuals/text_bitmap.h"

namespace pc {
class Machine;
}

namespace invite {

class Intro {
public:
    static constexpr int hold_frames = 700;  // 2BCh

    Intro(pc::Machine& machine, std::string_view command_tail);

    // The main sequence; does not return.
    [[noreturn]] void run();

    Extender& extender() { return parts_.extender; }
    SoundSystem& sound() { return parts_.sound; }
    const SoundSetup& setup() const { return parts_.setup; }
    FrameTimer& timer() { return parts_.timer; }
    FadeOut& fade_out() { return parts_.fade_out; }
    Video& video() { return parts_.video; }
    const ModuleLoader& loader() const { return parts_.loader; }
    std::uint32_t page_position() const { return page_position_; }
    const PageBuffer& page_buffer() const { return page_buffer_; }
    int master_volume() const;
    // The scene the intro is in, by name: menu, loading, logo, picture,
    // background, "page 3" ("page 3, cycle 2" once the pages have wrapped),
    // fade-out, credits.
    std::string chapter() const;
    // Why the sound system rejected the module, if it did: the intro then
    // runs silent, and the host may tell the user.
    const std::optional<std::string>& module_warning() const { return module_warning_; }
    // Where that is said when it happens (the host's stderr).
    void set_warning_hook(std::function<void(const std::string&)> hook) { warn_ = std::move(hook); }

private:
    void load_text_grey_ramp();
    [[noreturn]] void page_loop();
    [[noreturn]] void final_loop();

    pc::Machine& machine_;
    IntroParts parts_;

    std::optional<std::string> module_warning_;
    std::function<void(const std::string&)> warn_;
    std::uint32_t page_position_ = 0;
    enum class Scene { menu, loading, logo, picture, background, page };
    Scene scene_ = Scene::menu;
    int page_number_ = 0;  // from 1, of the page on screen
    int page_cycle_ = 1;   // how often the page list has started
    PageBuffer page_buffer_{};
    TextBitmap text_bitmap_{};

    LogoScene logo_scene_;
    PictureScrollScene picture_scroll_scene_;
    BackgroundFadeIn background_fade_in_;
    FireTextPage fire_text_page_;
    PageDissolve page_dissolve_;
};

}  // namespace invite
