// What a frontend (the native window and terminal, node, a web page) brings
// to a run: only its own parts. The run (host/core/run.h) assembles the rest
// around them, the same for every frontend: the options, the outputs of
// frames and of sound, the scripted keys, the machine and its console, and
// the steps that end a run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/cli/options.h"
#include "host/core/frame_sink.h"
#include "host/core/run_steps.h"
#include "host/core/scripted_keys.h"
#include "host/core/timeline.h"
#include "host/core/viewer.h"
#include "host/outputs/frame_output.h"
#include "host/outputs/sound_output.h"
#include "pc/key_source.h"
#include "pc/machine.h"
#include "pc/sinks.h"

namespace host {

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

    // Its sound output, after the run's own (an audio device); none by default.
    virtual std::unique_ptr<SoundOutput> sound_device(const Options&) { return nullptr; }
    // Adds its frame outputs after the run's own (a progress line).
    virtual void add_frame_outputs(FrameOutputs&, const Options&, bool /*writes_files*/) {}
    // Its presenter, pacer and stats, when it shows the frames as they fall due.
    virtual std::optional<Presenting> presenting(const Options&) { return std::nullopt; }
    // The figures --stats prints of its presents; none without any.
    virtual PresentStats* stats() { return nullptr; }
    // The viewer's controls of the run, for a frontend that takes their keys
    // (a window); called before anything else is asked of it.
    virtual void take_viewer(Viewer&) {}
    // What the run's timeline shows, for a frontend that draws one; called
    // right after take_viewer().
    virtual void take_timeline(const Timeline&) {}
    // Adds its key sources; the script's keys come after them.
    virtual void add_key_sources(pc::KeySources&, const ScriptedKeys&) {}
    // Where DOS writes: nullptr for the VGA's text screen.
    virtual pc::Console* console() { return nullptr; }
    // The DOS current folder without --dir.
    virtual std::filesystem::path data_folder() const { return "."; }
    // Checked at every frame before anything else: throws pc::HostStop to
    // end the run (a signal); none by default.
    virtual StopCheck stop_check() const { return nullptr; }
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
