// What a frontend (the native window and terminal, node, a web page) brings
// to a run: only its own parts. The run (host/core/run.h) assembles the rest
// around them, the same for every frontend: the options, the outputs of
// frames and of sound, the scripted keys, the viewer and its timeline, the
// machine and its console, and the steps that end a run.
//
// A run asks a frontend in this order, and nothing else:
//   refusal()  what it cannot do of the options (before anything is made);
//   open()     what must be there before the outputs open (the window);
//   parts()    all of its parts at once, each made with what it needs (the
//              run's viewer, timeline and script come in a RunView);
//   then, once the program has ended: program_ended(), sound_figures(),
//   leave_screen(), cpu_share() and print_stats() for --stats, and
//   caught_signal() for the exit code.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/options.h"
#include "host/core/audible_sound.h"
#include "host/core/frame_sink.h"
#include "host/core/error_line.h"
#include "host/core/live_probe.h"
#include "host/core/present_stats.h"
#include "host/core/program_end.h"
#include "host/core/run_ahead.h"
#include "host/core/scripted_keys.h"
#include "host/core/timeline.h"
#include "host/core/timeline_previews.h"
#include "host/core/viewer.h"
#include "host/core/viewer_input.h"
#include "host/outputs/frame_output.h"
#include "host/outputs/sound_output.h"
#include "pc/key_source.h"
#include "pc/machine.h"
#include "pc/sinks.h"

namespace host {

// What the run has made before it asks for the frontend's parts.
struct RunView {
    const Options& options;
    const Viewer& viewer;
    const Timeline& timeline;
    const ScriptedKeys& script;
    // The inspection of the frame shown, for an inspector the frontend draws;
    // opening it is the frontend's to ask.
    LiveInspection& inspection;
    // The run writes files (a trace, a WAV, screenshots, a recording).
    bool writes_files = false;
    // The small pictures the timeline's preview shows (none: no preview).
    const TimelinePreviews* previews = nullptr;
};

// A frontend's parts of one run; every one may be left out.
struct FrontendParts {
    // The presenter, pacer, figures and sound the frames meet, when the
    // frontend shows the frames as they fall due; none headless.
    std::optional<Presenting> presenting;
    // The figures --stats prints of the presents; none without any.
    PresentStats* stats = nullptr;
    // What plays the sound to the user, after the run's sound outputs and
    // behind the viewer's gate (AudibleSound).
    AudioDevice* audio = nullptr;
    // Frame and sound outputs after the run's own (a progress line), the
    // sound before the audio device's.
    std::vector<std::unique_ptr<FrameOutput>> frame_outputs;
    std::vector<std::unique_ptr<SoundOutput>> sound_outputs;
    // Key sources, asked in this order; the script's keys come after them.
    std::vector<pc::KeySource*> keys;
    // Where DOS writes: nullptr for the VGA's text screen.
    pc::Console* console = nullptr;
    // Checked at every frame before anything else and while paused: throws
    // pc::HostStop to end the run (a signal).
    StopCheck stop_check = nullptr;
    // The viewer's input; without one the run has no viewer step.
    ViewerInput* viewer_input = nullptr;
    // What shows the viewer beyond the frames (the page's timeline, links).
    ViewerDisplay* viewer_display = nullptr;
    // Lets a moment pass while the viewer holds the run paused.
    std::function<void()> wait;
    // Watches a run ahead (a seek, --from) on its way; none: it runs through.
    RunAheadWatch* run_ahead = nullptr;
    // The DOS current folder without --dir.
    std::filesystem::path data_folder = ".";
};

class Frontend {
public:
    virtual ~Frontend() = default;

    // What the options ask that this frontend cannot do, said as a bad
    // option; empty when it can do all of it.
    virtual std::string refusal(const Options&) const { return {}; }
    // Makes what must be there before the outputs open (the window, made
    // first so that the first frame does not wait for it); may settle
    // options the frontend decides (node is always headless). An exit code
    // when it cannot, its error said.
    virtual std::optional<int> open(Options& options, const ProgramInfo& info) = 0;
    // Its parts, made once, after the run's outputs have opened; they live
    // as long as the frontend.
    virtual FrontendParts parts(const RunView& run) = 0;

    // The number of the signal that came during the run, or 0.
    virtual int caught_signal() const { return 0; }
    // The program has ended, or the host stopped it: the frontend puts away
    // what showed it (a window, the terminal's raw mode) before the outputs
    // finish.
    virtual void program_ended(const ProgramEnd&, const pc::Machine&) {}
    // The audio device's figures, read before the outputs finish.
    virtual SoundFigures sound_figures() { return {}; }
    // Leaves the screen the program left where the user sees it (printed on
    // the terminal, or on the canvas); may fail the run.
    virtual void leave_screen(ProgramEnd& end, const pc::Vga& vga) = 0;
    // The share of a core the run took, for --stats.
    virtual double cpu_share() const { return 0; }
    // Prints the --stats line: with the errors, apart from the program's output.
    virtual void print_stats(const ProgramInfo& info, const std::string& line) { print_error(info, line); }
};

}  // namespace host
