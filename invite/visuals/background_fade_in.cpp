// The background picture fade-in: the framed picture goes into both text
// pages while the palette is white, then every component falls one step a
// frame to the picture's colours. Its colours move up to entries 56..255,
// above the entries the text effects load for fire and letters.
#include <algorithm>
#include <array>

#include "invite/services/fade_out.h"
#include "invite/services/frame_timer.h"
#include "invite/services/esc_poll.h"
#include "invite/visuals/scenes.h"
#include "invite/services/video.h"

namespace invite {

namespace {

constexpr int picture_width = 320, picture_height = 200;
constexpr std::uint16_t first_page = 0x0000, second_page = 0x7D00;
constexpr int plane_bytes = picture_width / 4 * picture_height;  // 16000

template <std::size_t N>
std::array<std::uint8_t, N> copy_of(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, N> copy{};
    std::copy_n(bytes.begin(), std::min(N, bytes.size()), copy.begin());
    return copy;
}

}  // namespace

struct BackgroundFadeIn::State {
    State(SceneContext c, std::span<const std::uint8_t> picture, std::span<const std::uint8_t> palette)
        : context(c),
          background_picture(copy_of<picture_bytes>(picture)),
          background_palette(copy_of<palette_bytes>(palette)) {}

    void shift_picture();
    void shift_palette();
    void draw_into_both_pages();
    bool fade_pass();

    SceneContext context;
    std::array<std::uint8_t, picture_bytes> background_picture;
    std::array<std::uint8_t, palette_bytes> background_palette;
    std::array<std::uint8_t, palette_bytes> working_palette{};
    std::uint8_t changed_flag = 0;
};

BackgroundFadeIn::BackgroundFadeIn(SceneContext context, std::span<const std::uint8_t> background_picture,
                                   std::span<const std::uint8_t> background_palette)
    : state_(std::make_unique<State>(context, background_picture, background_palette)) {}
BackgroundFadeIn::~BackgroundFadeIn() = default;

std::span<const std::uint8_t, BackgroundFadeIn::picture_bytes> BackgroundFadeIn::background_picture() const {
    return state_->background_picture;
}
std::span<const std::uint8_t, BackgroundFadeIn::palette_bytes> BackgroundFadeIn::background_palette() const {
    return state_->background_palette;
}
std::span<const std::uint8_t, BackgroundFadeIn::palette_bytes> BackgroundFadeIn::working_palette() const {
    return state_->working_palette;
}

// Indices 0..198 become 56..254 (modulo 256); the window becomes 56.
void BackgroundFadeIn::State::shift_picture() {
    for (std::uint8_t& v : background_picture) v = static_cast<std::uint8_t>(v + index_shift);
}

// Entries 56..255 take the stored entries 0..199; entries 0..55 keep theirs.
void BackgroundFadeIn::State::shift_palette() {
    working_palette = background_palette;
    std::copy_n(working_palette.begin(), 600, background_palette.begin() + 3 * index_shift);
}

// Each plane is selected once and filled in both pages from one gathering
// of every fourth byte.
void BackgroundFadeIn::State::draw_into_both_pages() {
    Video& video = context.video;
    std::array<std::uint8_t, plane_bytes> plane_bytes_run;
    for (int plane = 0; plane < 4; ++plane) {
        video.select_planes(static_cast<std::uint8_t>(1 << plane));
        for (int i = 0; i < plane_bytes; ++i) plane_bytes_run[i] = background_picture[4 * i + plane];
        video.write_run(first_page, plane_bytes_run);
        video.write_run(second_page, plane_bytes_run);
    }
}

// One step down toward the picture's palette for every component above it.
bool BackgroundFadeIn::State::fade_pass() {
    changed_flag = 0;
    for (int i = 0; i < palette_bytes; ++i)
        if (working_palette[i] > background_palette[i]) {
            --working_palette[i];
            changed_flag = 0xFF;
        }
    return changed_flag != 0;
}

void BackgroundFadeIn::run() {
    State& s = *state_;
    Video& video = s.context.video;
    FrameTimer& timer = s.context.timer;
    s.shift_picture();
    s.shift_palette();
    s.working_palette.fill(63);
    timer.wait_for_next_frame();
    video.set_palette_entries(0, s.working_palette);  // the whole DAC white
    video.set_display_start(first_page);
    timer.wait_for_next_frame();
    s.draw_into_both_pages();  // unseen: every entry is white

    for (;;) {
        const bool changed = s.fade_pass();
        timer.wait_for_next_frame();
        video.set_palette_entries(0, s.working_palette);
        if (!changed) return;
        if (esc_poll(video)) {
            s.context.fade_out.start_fade_out();
            s.context.fade_out.run_to_end(timer);
        }
    }
}

}  // namespace invite
