// Go to a time or a frame typed on the picture, as a media player's "go
// to" box: `g` (or Ctrl+G) starts it, digits, `:` and `.` make the text,
// Backspace takes one back, Enter goes there (a seek), ESC leaves it. While
// it is open every key is its own and none reaches the program. A frontend
// gives it each key event first (by position, as the viewer's keys) and
// shows what shown() holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/core/viewer_input.h"

namespace host {

// The frame of what was typed: a frame number ("1234"), or a time
// ("1:23.5", "1:02:03"), as the timeline counts it; none for other text.
std::optional<std::uint64_t> frame_of_typed(std::string_view text);

class GoToEntry {
public:
    // A key event by position; true when it was the entry's (the caller
    // passes it on nowhere). Enter with a time or frame asks for the seek.
    bool key(std::string_view position, bool down, ViewerAsks& asks);
    bool typing() const { return typing_; }
    // "go to: 1:23_ (Enter goes, ESC leaves)", or what was wrong with it.
    std::string text() const;
    // What the last Enter said when it was not a time nor a frame; cleared by the next key.
    const std::string& refused() const { return refused_; }
    // What the picture shows of it: text() while typing or after a refusal;
    // none once it is gone (left, or gone to).
    std::optional<std::string> shown() const;

private:
    bool typing_ = false;
    std::string typed_, refused_;
};

}  // namespace host
