// What the viewer shows over the picture when the user asks: the keys (?
// or F1), as --help lists them, and the live figures (i) that --stats
// prints at the end. Lines of text, laid out for a panel `columns`
// characters wide; the frontend draws them (the window, the page).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/core/present_stats.h"
#include "host/core/timeline.h"
#include "host/core/viewer.h"

namespace host {

// The keys of the window and the viewer, each with what it does, wrapped.
std::vector<std::string> viewer_help_lines(std::size_t columns);

// The frame shown, its time, the speed and the volume; the presents' error
// and lateness; the sound's latency and its offset from the picture (when
// there is a device).
std::vector<std::string> viewer_stats_lines(const Timeline& timeline, const PresentStats& stats,
                                            const SoundFigures* sound);

// What the viewer asks to show now: the help, the figures, both or none.
std::vector<std::string> viewer_panel_lines(const Viewer& viewer, const Timeline& timeline, const PresentStats& stats,
                                            const SoundFigures* sound, std::size_t columns);

}  // namespace host
