#include "invite/sequence/intro.h"

#include <algorithm>
#include <array>

#include "invite/assets/assets.h"
#include "invite/services/esc_poll.h"
#include "pc/machine.h"

namespace invite {

Intro::Intro(pc::Machine& machine, std::string_view command_tail)
    : machine_(machine),
      extender_(machine, command_tail),
      sound_(extender_),
      setup_(extender_, sound_),
      timer_(machine, extender_),
      keyboard_(machine, extender_),
      shutdown_(extender_, timer_, keyboard_, sound_, setup_),
      fade_out_(machine, sound_,
                [this] {
                    scene_ = Scene::credits;
                    shutdown_.shutdown_sequence();
                }),
      video_(machine, extender_, timer_, fade_out_),
      loader_(extender_, [this](std::uint32_t message) { shutdown_.error_exit(message); }),
      logo_scene_(context(), assets::logo_images()),
      picture_scroll_scene_(context(), assets::scroll_picture(), assets::scroll_palette(), assets::scroll_path()),
      background_fade_in_(context(), assets::background_picture(), assets::background_palette()),
      fire_text_page_(context(), text_bitmap_, assets::page_font()),
      page_dissolve_(context(), text_bitmap_) {}

int Intro::master_volume() const { return sound_.master_volume; }

std::string Intro::chapter() const {
    if (scene_ != Scene::credits && fade_out_.fading()) return "fade-out";
    switch (scene_) {
    case Scene::menu: return "menu";
    case Scene::loading: return "loading";
    case Scene::logo: return "logo";
    case Scene::picture: return "picture";
    case Scene::background: return "background";
    case Scene::page:
        return "page " + std::to_string(page_number_) + (page_cycle_ > 1 ? ", cycle " + std::to_string(page_cycle_) : "");
    case Scene::credits: return "credits";
    }
    return {};
}

void Intro::run() {
    machine_.sti();
    setup_.sound_setup();
    scene_ = Scene::loading;
    timer_.install();
    keyboard_.install();
    video_.set_video_mode();
    loader_.read_the_module_file();

    sound_.channel_count = 8;
    sound_.initialise(setup_.chosen_driver(), setup_.mixing_rate(), 8);  // the rate is 0 but for the Sound Blaster
    timer_.resynchronise_frame_wait();
    module_warning_ = sound_.load_module(extender_.linear(loader_.module_buffer()), loader_.module_size());
    if (module_warning_ && warn_) warn_("KALV.MTM: " + *module_warning_ + "; the music is silent");
    sound_.start_music();
    timer_.wait_for_next_frame();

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
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = levels[i / 3];
    video_.set_palette_entries(0x29, rgb);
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
        page_number_ = static_cast<int>(page_position_ / page_buffer_size) + 1;
        std::copy_n(pages.begin() + page_position_, page_buffer_size, page_buffer_.begin());
        page_position_ += page_buffer_size;

        fire_text_page_.run(page_buffer_);
        if (fade_out_.fading()) final_loop();

        for (int i = 0; i < hold_frames; ++i) {
            if (esc_poll(video_)) {
                fade_out_.start_fade_out();
                final_loop();
            }
            timer_.wait_for_next_frame();
        }

        page_dissolve_.run();
        if (fade_out_.fading()) final_loop();
    }
}

void Intro::final_loop() { fade_out_.run_to_end(timer_); }

}  // namespace invite
