// What the page's script hands the program as it happens: every key event
// by its key position (KeyboardEvent.code), a tap or drag on the timeline,
// a link asked for. The script calls the exported C functions below; they
// push into the one PageInput the page frontend has made (none before it,
// none after it: the events are dropped). The viewer's keys go to the
// viewer (host/core/viewer_keys.h), the rest to the program as set 1 bytes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/core/timeline.h"
#include "host/core/viewer_keys.h"
#include "host/core/viewer_input.h"
#include "pc/key_source.h"

namespace host::web {

// Positions on the page's timeline are in these units across the track.
inline constexpr int timeline_track_units = 10000;

class PageInput final : public ViewerInput {
public:
    // The one the script's events go to, while it lives.
    explicit PageInput(const Timeline& timeline);
    ~PageInput() override;
    PageInput(const PageInput&) = delete;
    PageInput& operator=(const PageInput&) = delete;

    // A key went down, repeated or came up; an unknown code is ignored.
    void key(std::string_view code, KeyMotion motion);
    // A tap or drag on the timeline, at `at` of timeline_track_units.
    void timeline_seek(int at);
    void link_wanted();
    // The go-to field: true when `text` is a frame or a time, sought to.
    bool go_to(std::string_view text);
    // The volume slider, 0 to 100 (%).
    void volume(int percent);

    void read(ViewerAsks& asks) override;
    // Moves the program's bytes typed since the last call onto `keys`; false when none.
    bool pass_program_keys(pc::KeyQueue& keys);

private:
    const Timeline& timeline_;
    std::vector<std::uint8_t> program_bytes_;
    ViewerAsks asks_;
};

}  // namespace host::web

// The script's calls, exported from the program.
extern "C" {
// A key event: its KeyboardEvent.code, 1 for a press, 2 for a repeat of a held key, 0 for a release.
void page_key(const char* code, int motion);
// A tap or drag on the timeline, 0..10000 across its track.
void page_timeline_seek(int track_units);
// The link to the moment shown is asked for (answered through webHost.link).
void page_link_wanted();
// The go-to field: 1 when the text is a frame or a time, which the run goes to.
int page_go_to(const char* text);
// The volume slider: the volume heard, 0..100.
void page_volume(int percent);
}
