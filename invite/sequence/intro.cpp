/*
 * Runs the intro from sound setup through the three opening scenes to the text pages, which repeat
 * until a fade-out ends them. Each scene keeps control until it is done, and they work on the
 * shared services in parts_. fire_text_page_ and page_dissolve_ are also given the same
 * text_bitmap_. page_loop has no exit of its own, so run() does not return in the ordinary way.
 */
#include "invite/sequence/intro.h"

#include <algorithm>
#include <array>

#include "invite/assets/assets.h"
#include "invite/services/esc_poll.h"
#include "pc/machine.h"

namespace invite {

// Members are built in the order the class declares them, so parts_ must stay ahead of the scenes,
// which take its context.
Intro::Intro(pc::Machine& machine, std::string_view command_tail)
    : machine_(machine),
      parts_(machine, command_tail),
      logo_scene_(parts_.context(), assets::logo_images()),
      picture_scroll_scene_(parts_.context(), assets::scroll_picture(), assets::scroll_palette(),
                            assets::scroll_path()),
      background_fade_in_(parts_.context(), assets::background_picture(), assets::background_palette()),
      fire_text_page_(parts_.context(), text_bitmap_, assets::page_font()),
      page_dissolve_(parts_.context(), text_bitmap_) {}

int Intro::master_volume() const { return parts_.sound.master_volume; }

std::string Intro::chapter() const {
    // Tested before scene_, which keeps the interrupted scene's value during a fade.
    if (parts_.fade_out.fading()) {
        // The fade's last step leaves text mode for the credits.
        return machine_.vga().frame_mode() == pc::FrameMode::text ? "credits" : "fade-out";
    }
    switch (scene_) {
    case Scene::menu: return "menu";
    case Scene::loading: return "loading";
    case Scene::logo: return "logo";
    case Scene::picture: return "picture";
    case Scene::background: return "background";
    case Scene::page:
        return "page " + std::to_string(page_number_) +
               (page_cycle_ > 1 ? ", cycle " + std::to_string(page_cycle_) : "");
    }
    return {};
}

void Intro::run() {
    machine_.sti();
    parts_.setup.sound_setup();
    scene_ = Scene::loading;
    parts_.timer.install();
    parts_.keyboard.install();
    parts_.video.set_video_mode();
    parts_.loader.read_the_module_file();

    // start_music reads this, so it must be set before that call.
    parts_.sound.channel_count = 8;
    // The rate is 0 but for the Sound Blaster.
    parts_.sound.initialise(parts_.setup.chosen_driver(), parts_.setup.mixing_rate(), 8);
    // Setup and loading may span many frames. Without this the later wait could return at once on
    // a stale count instead of waiting for a new frame.
    parts_.timer.resynchronise_frame_wait();
    module_warning_ =
        parts_.sound.load_module(parts_.extender.linear(parts_.loader.module_buffer()), parts_.loader.module_size());
    if (module_warning_ && warn_) warn_("KALV.MTM: " + *module_warning_ + "; the music is silent");
    parts_.sound.start_music();
    parts_.timer.wait_for_next_frame();

    // A scene that sees ESC drives the fade-out to the end itself.
    scene_ = Scene::logo;
    logo_scene_.run();
    scene_ = Scene::picture;
    picture_scroll_scene_.run();
    scene_ = Scene::background;
    background_fade_in_.run();

    load_text_grey_ramp();
    page_loop();
}

void Intro::load_text_grey_ramp() {
    // DAC entries 29h to 2Fh: seven grey levels, red = green = blue.
    std::array<std::uint8_t, 7 * 3> rgb;
    const std::span<const std::uint8_t> levels = assets::text_grey_ramp().first(7);
    // Each level is used for three bytes in a row: bytes 0 to 2 take level 0, bytes 18 to 20 take
    // level 6.
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = levels[i / 3];
    parts_.video.set_palette_entries(0x29, rgb);
}

void Intro::page_loop() {
    const std::span<const std::uint8_t> pages = assets::text_pages();
    for (;;) {
        // The list ends with a 0 byte: wrap to the first page.
        while (pages[page_position_] == 0) {
            page_position_ = 0;
            ++page_cycle_;
        }
        scene_ = Scene::page;
        // Worked out before the position moves on: position 0 is page 1.
        page_number_ = static_cast<int>(page_position_ / page_buffer_size) + 1;
        std::copy_n(pages.begin() + page_position_, page_buffer_size, page_buffer_.begin());
        page_position_ += page_buffer_size;

        fire_text_page_.run(page_buffer_);
        // The fade began inside the scene, so the hold must not start.
        if (parts_.fade_out.fading()) final_loop();

        for (int i = 0; i < hold_frames; ++i) {
            // ESC is polled once per frame while the page stands still.
            if (esc_poll(parts_.video)) {
                parts_.fade_out.start_fade_out();
                final_loop();
            }
            parts_.timer.wait_for_next_frame();
        }

        page_dissolve_.run();
        if (parts_.fade_out.fading()) final_loop();
    }
}

// page_loop does not break after calling this, so ending the intro relies on run_to_end not coming
// back.
void Intro::final_loop() { parts_.fade_out.run_to_end(parts_.timer); }

}  // namespace invite
