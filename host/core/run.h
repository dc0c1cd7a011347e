// The whole life of a program run on the host: options, outputs, the
// machine, the run, the screen left behind, and the process exit code.
//
// A run is assembled once, here, from small parts; a frontend (host/sdl,
// host/web/node, host/web/page) gives only its own, all at once
// (host/core/frontend.h, FrontendParts):
//   frame outputs  host/outputs/frame_output.h  trace, screenshots, recording:
//                                               one fan-out of every frame shown
//   sound outputs  host/outputs/sound_output.h  WAV, the recording's music, the
//                                               audio device: one fan-out of sound
//   presenter      host/core/presenter.h        the window, the canvas
//   key sources    pc/key_source.h              terminal, window, page, --keys
//   pacer          host/core/pacing.h           the wall clock's schedule
//   frame sink     host/core/frame_sink.h       what the host does at each frame
//   sound sink     host/core/sound_sink.h       what the host does with each block of sound
//   viewer step    host/core/viewer_step.h      the viewer's keys and seeks, and the pause
//   audible sound  host/core/audible_sound.h    the device's sound, gated by the viewer
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/cli/options.h"
#include "host/core/frontend.h"
#include "host/core/frame_sink.h"
#include "host/core/key_log.h"
#include "host/core/program_end.h"
#include "host/core/program_music.h"
#include "host/core/scripted_keys.h"
#include "host/core/sound_sink.h"
#include "host/core/timeline.h"
#include "host/core/timeline_previews.h"
#include "host/core/undone_keys.h"
#include "host/core/seek_replay.h"
#include "host/core/viewer_step.h"
#include "host/outputs/run_outputs.h"
#include "pc/bios_teletype.h"
#include "pc/machine.h"

namespace host {

// What a program gets to run with.
struct Session {
    pc::Machine& machine;
    // The DOS command tail as DOS builds it: the non-host arguments joined by
    // single spaces after one leading space, at most 126 characters.
    std::string command_tail;
    // A program that has a master volume shows it here (TraceVolume::Shown)
    // for every trace line.
    TraceVolume& volume;
    // A program that names its scenes shows the name here (Chapters::Shown):
    // recordings mark them as chapters.
    Chapters& chapters;
    // Tells the user something on stderr at once, in one line, and the run goes on.
    std::function<void(const std::string&)> warn;
    // A program that plays music shows its player's place here
    // (ProgramMusic::Shown) for the inspector.
    ProgramMusic& music;
};

using Program = std::function<void(Session&)>;

// The parts of one run, made in this order: the viewer and its timeline,
// the outputs the options ask for, the frontend's parts (one call,
// Frontend::parts), the keys, the frame sink with the viewer's step and the
// sound sink, then the machine with its console; run_program() runs a
// program on them and finish() ends the run.
class Run {
public:
    // Opens the outputs; throws OutputError.
    Run(Frontend& frontend, const Options& options, const ProgramInfo& info, std::string command_tail);
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Runs `program` on the machine until it ends or the host stops it.
    ProgramEnd run_program(const Program& program);
    // Lets the frontend put its parts away, finishes the outputs, leaves the
    // screen, says what failed and prints --stats; returns the exit code.
    int finish(ProgramEnd end);

    // Seeks to frame `target` after the frame being shown: the machine and
    // the program start again and run unseen to it, fed the keys logged
    // before it; a program that waits for a key the log lacks stops the
    // seek there. Every frame and sample from there on is the one an
    // uninterrupted run with those keys shows.
    void seek(std::uint64_t target);
    // Seeks to the first frame of the scene after the one at `shown`
    // (forward), where the run has not been yet too: the seek runs on until
    // the program names another scene, up to 60 s; or back to the start of
    // the scene at `shown`, or of the one before within 2 s of that start.
    void seek_to_scene(std::uint64_t shown, bool forward);
    // The keys that lead to `frame` (Viewer::keys_to): every key logged up to
    // it and the script's after it; replayed as --keys, they give the same
    // frames up to it and the same script after it.
    std::vector<ScriptedKey> keys_to(std::uint64_t frame) const;

    const Options& options() const { return options_; }
    pc::Machine& machine() { return *machine_; }
    RunOutputs& outputs() { return outputs_; }
    // What a timeline of the run shows (kept only while frames are presented).
    const Timeline& timeline() const { return timeline_; }
    // The small pictures the timeline's preview shows (kept as the timeline).
    const TimelinePreviews& previews() const { return previews_; }

private:
    // The machine, its keys and console, afresh.
    void start_machine();
    // Starts again for the seek asked for.
    void restart_for_seek();
    // The keys of the seek's new past up to `target` (for the replay); those
    // after it undone; the log and the script set to go on from it.
    std::vector<ScriptedKey> split_keys_at(std::uint64_t target);
    // A frame made on the way to a seek's target.
    void made(std::uint64_t frame, const std::string& chapter);
    // A frame the gate held back: the frontend's watch hears of it, and
    // what the user asked meanwhile is done (a new seek, a stop).
    void ahead(const pc::FrameInfo& info);
    // The program ended on a run ahead: the watch hears of it, the user sees
    // where and why it stopped.
    void ended_ahead();
    // What the outputs have to say of how they finished (a recording not
    // written, a WAV file that filled up).
    void say_notes() const;

    Frontend& frontend_;
    const Options& options_;
    const ProgramInfo& info_;
    std::string command_tail_;
    // Made first: the frontend's parts are made with them (RunView).
    Viewer viewer_{[this](std::uint64_t target) { seek(target); }};
    Timeline timeline_{&viewer_};
    TimelinePreviews previews_;
    TraceVolume volume_;
    Chapters chapters_;
    ProgramMusic music_;
    // On the bus of every machine of the run when an output needs it, else
    // never attached.
    pc::BusTap tap_;
    RunOutputs outputs_;
    LiveInspection live_inspection_{tap_, music_, [this] {
                                        if (machine_ && !machine_->tap()) machine_->attach_tap(&tap_);
                                    }};
    ScriptedKeys scripted_keys_;
    FrontendParts parts_;
    pc::KeySources live_keys_;  // the frontend's
    UndoneKeys undone_keys_{live_keys_};
    pc::KeySources keys_;  // the live and undone ones, then the script's
    KeyLog key_log_{keys_};
    ClipGate gate_;
    SeekReplay seek_replay_{key_log_, gate_};
    std::optional<std::uint64_t> seek_target_;
    // How many frames of the run, as its keys now stand, have been shown:
    // a key wait the log has no key for lasted at least that long.
    std::uint64_t watched_frames_ = 0;
    // What a seek split into its past and future: every key known when it
    // was asked for, and the frames shown then.
    std::vector<ScriptedKey> seek_keys_;
    std::uint64_t seek_from_ = 0;
    // A seek on to the next scene: it ends at the first frame after `after`
    // of a scene other than `scene`.
    struct SceneSeek {
        std::uint64_t after;
        std::string scene;
    };
    std::optional<SceneSeek> scene_seek_;
    FrameSink frame_sink_;
    SoundSink sound_sink_;
    std::optional<ViewerStep> viewer_step_;
    AudibleSound* audible_ = nullptr;  // in outputs_.sound
    std::unique_ptr<pc::Machine> machine_;
    std::optional<pc::BiosTeletype> teletype_;
};

// Parses the command line, opens the frontend's parts and the run's, runs
// `program` until it ends (pc::ProgramExit, or a host stop), and ends the
// run; returns the process exit code: the program's return code, 1 for a
// host failure, 2 for a bad option, 128 + the signal's number after a signal.
int run_on(Frontend& frontend, int argc, char** argv, const ProgramInfo& info, const Program& program);

// The entry of a program, given by its frontend's library: run_on() with
// that frontend.
int run(int argc, char** argv, const ProgramInfo& info, const Program& program);

}  // namespace host
