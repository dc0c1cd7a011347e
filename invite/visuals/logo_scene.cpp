// The logo scene: on a black screen the first logo fades in to white and
// holds, then cross-fades into the second logo and holds again, all by
// palette changes on one drawing, the combined logo. Its four values tell
// which logo a pixel belongs to: 0 neither, 1 the first, 254 the second,
// 255 both.
#include <algorithm>
#include <array>

#include "invite/services/fade_out.h"
#include "invite/services/frame_timer.h"
#include "invite/services/esc_poll.h"
#include "invite/visuals/scenes.h"
#include "invite/services/video.h"

namespace invite {

namespace {

constexpr int logo_width = 300, logo_height = 20;
constexpr std::uint16_t logo_page = 0x4B00;
constexpr std::uint16_t logo_offset = 0x6722;  // line 90 of the logo page, byte 2
constexpr int first_hold_frames = 24;
constexpr int second_hold_frames = 48;

using Image = std::array<std::uint8_t, LogoScene::image_bytes>;

// Missing bytes of a short image count as background.
Image image_at(std::span<const std::uint8_t> images, std::size_t first) {
    Image image{};
    if (first < images.size())
        std::copy_n(images.begin() + static_cast<std::ptrdiff_t>(first),
                    std::min<std::size_t>(LogoScene::image_bytes, images.size() - first), image.begin());
    return image;
}

}  // namespace

struct LogoScene::State {
    State(SceneContext c, std::span<const std::uint8_t> images)
        : context(c), first_logo(image_at(images, 0)), second_logo(image_at(images, image_bytes)) {}

    void set_grey(std::uint8_t entry, std::uint8_t level);
    void esc_test();
    void hold(int frames);
    void phase_0_step();
    void phase_1_step();

    SceneContext context;
    Image first_logo;
    Image second_logo;
    Image combined_logo{};
    std::uint8_t logo_phase = 0;
    std::uint8_t first_logo_level = 0;
    std::uint8_t second_logo_level = 0;
};

LogoScene::LogoScene(SceneContext context, std::span<const std::uint8_t> logo_images)
    : state_(std::make_unique<State>(context, logo_images)) {}
LogoScene::~LogoScene() = default;

std::uint8_t LogoScene::logo_phase() const { return state_->logo_phase; }
std::uint8_t LogoScene::first_logo_level() const { return state_->first_logo_level; }
std::uint8_t LogoScene::second_logo_level() const { return state_->second_logo_level; }
std::span<const std::uint8_t, LogoScene::image_bytes> LogoScene::combined_logo() const { return state_->combined_logo; }

void LogoScene::State::set_grey(std::uint8_t entry, std::uint8_t level) {
    const std::array<std::uint8_t, 3> grey{level, level, level};
    context.video.set_palette_entries(entry, grey);
}

// ESC starts the fade-out, and this scene carries it to the end of the program.
void LogoScene::State::esc_test() {
    if (!esc_poll(context.video)) return;
    context.fade_out.start_fade_out();
    context.fade_out.run_to_end(context.timer);
}

void LogoScene::State::hold(int frames) {
    for (int i = 0; i < frames; ++i) {
        context.timer.wait_for_next_frame();
        esc_test();
    }
}

// The first logo's entries 1 and 255 rise together from grey 1 to white.
void LogoScene::State::phase_0_step() {
    ++first_logo_level;
    if (first_logo_level <= 63) {
        set_grey(1, first_logo_level);
        set_grey(255, first_logo_level);
        return;
    }
    hold(first_hold_frames);
    logo_phase = 1;
}

// Entry 1 falls to grey 1 while the second logo's entry 254 rises to white;
// the shared pixels (255) stay white. At the end the logo area is redrawn so
// that the second logo is 255 on a field of 1.
void LogoScene::State::phase_1_step() {
    --first_logo_level;
    ++second_logo_level;
    if (second_logo_level <= 63) {
        set_grey(1, first_logo_level);
        set_grey(254, second_logo_level);
        return;
    }
    hold(second_hold_frames);
    set_grey(255, 63);
    context.timer.wait_for_next_frame();
    Image redraw;
    std::transform(second_logo.begin(), second_logo.end(), redraw.begin(),
                   [](std::uint8_t v) { return static_cast<std::uint8_t>(v + 1); });
    context.video.planar_copy(redraw, logo_width, logo_height, logo_offset);
    logo_phase = 2;
}

void LogoScene::run() {
    State& s = *state_;
    Video& video = s.context.video;
    std::transform(s.first_logo.begin(), s.first_logo.end(), s.second_logo.begin(), s.combined_logo.begin(),
                   [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>(a + b); });
    const std::array<std::uint8_t, 768> black{};
    video.set_palette_entries(0, black);
    video.set_display_start(logo_page);
    s.context.timer.wait_for_next_frame();
    video.planar_copy(s.combined_logo, logo_width, logo_height, logo_offset);

    for (;;) {
        s.context.timer.wait_for_next_frame();
        if (s.logo_phase == 2) return;
        if (s.logo_phase == 0) s.phase_0_step();
        else s.phase_1_step();
        s.esc_test();
    }
}

}  // namespace invite
