// The picture scroll scene: a picture taller than the screen, drawn once
// just above the logo's page, drops into view, bounces once and rests, all
// by moving the display start along the stored scroll path.
#include "invite/services/fade_out.h"
#include "invite/services/frame_timer.h"
#include "invite/services/esc_poll.h"
#include "invite/visuals/scenes.h"
#include "invite/services/video.h"
#include "pc/ports.h"

namespace invite {

namespace {

constexpr int picture_width = 320, picture_height = 240;
constexpr std::uint16_t logo_page = 0x4B00;
constexpr std::uint16_t path_end = 0xFFFF;
constexpr int hold_frames = 100;

}  // namespace

struct PictureScrollScene::State {
    SceneContext context;
    std::span<const std::uint8_t> scroll_picture;
    std::span<const std::uint8_t> scroll_palette;
    std::span<const std::uint8_t> scroll_path;

    // Word k of the path; a path that runs out without its end mark ends there.
    std::uint16_t path_word(std::size_t k) const {
        if (2 * k + 1 >= scroll_path.size()) return path_end;
        return static_cast<std::uint16_t>(scroll_path[2 * k] | scroll_path[2 * k + 1] << 8);
    }
};

PictureScrollScene::PictureScrollScene(SceneContext context, std::span<const std::uint8_t> scroll_picture,
                                       std::span<const std::uint8_t> scroll_palette,
                                       std::span<const std::uint8_t> scroll_path)
    : state_(std::make_unique<State>(State{context, scroll_picture, scroll_palette, scroll_path})) {}
PictureScrollScene::~PictureScrollScene() = default;

void PictureScrollScene::run() {
    State& s = *state_;
    Video& video = s.context.video;
    FrameTimer& timer = s.context.timer;
    FadeOut& fade_out = s.context.fade_out;

    video.set_display_start(logo_page);
    // The palette changes in the retrace, so the logo's frame shows no mix of two palettes.
    video.machine().in8_while(pc::port::input_status_1, pc::VgaCrtc::vertical_retrace, 0);
    video.set_palette_entries(0, s.scroll_palette);
    // Rows 0..239, just above the logo's page, out of sight until the path moves.
    video.planar_copy(s.scroll_picture, picture_width, picture_height, 0);

    for (std::size_t k = 0;; ++k) {
        const std::uint16_t start = s.path_word(k);
        if (start == path_end) break;
        timer.wait_for_next_frame();
        video.set_display_start(start);
        // ESC here only cuts the scene short; the next scene looks at ESC again.
        if (esc_poll(video)) return;
    }

    for (int held = 0; held < hold_frames;) {
        timer.wait_for_next_frame();
        if (fade_out.fading()) {
            fade_out.fade_out_step();  // a frame of the fade, not of the hold
            continue;
        }
        if (esc_poll(video)) fade_out.start_fade_out();
        ++held;
    }
}

}  // namespace invite
