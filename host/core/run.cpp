#include "host/core/run.h"

#include <algorithm>
#include <vector>

#include "host/cli/settings_file.h"
#include "host/core/command_line_answer.h"
#include "host/core/error_line.h"
#include "host/core/exit_codes.h"
#include "host/core/probe_output.h"
#include "host/core/memory_guard.h"
#include "host/outputs/frame_recorder.h"
#include "host/outputs/recording_shape.h"
#include "host/outputs/output_file.h"
#include "pc/exit.h"
#include "pc/vga_crtc.h"

#ifndef DEMOS_VERSION
#define DEMOS_VERSION "0"
#endif

namespace host {

namespace {

RunOutputs open_run_outputs(const Options& options, const TraceVolume& volume, const Chapters& chapters,
                            const pc::BusTap& tap, const ProgramMusic& music) {
    if (options.save_keys) check_output_path(*options.save_keys);
    RunOutputs outputs = open_outputs(options, volume, chapters, tap);
    if (!options.inspections.empty())
        outputs.frames.add(std::make_unique<InspectOutput>(options.inspections, tap, music));
    return outputs;
}

}  // namespace

Run::Run(Frontend& frontend, const Options& options, const ProgramInfo& info, std::string command_tail)
    : frontend_(frontend),
      options_(options),
      info_(info),
      command_tail_(std::move(command_tail)),
      outputs_(open_run_outputs(options, volume_, chapters_, tap_, music_)),
      scripted_keys_(options.keys),
      parts_(frontend.parts(RunView{options, viewer_, timeline_, scripted_keys_, live_inspection_,
                                    !outputs_.frames.empty() || !outputs_.sound.empty(), &previews_})),
      gate_(options.from),
      frame_sink_(outputs_.frames, parts_.presenting, RunLimit(options.frames), parts_.stop_check, &gate_),
      sound_sink_(outputs_.sound, &gate_) {
    for (auto& output : parts_.frame_outputs) outputs_.frames.add(std::move(output));
    // Only a run that presents its frames has an inspector to show.
    if (parts_.presenting) outputs_.frames.add(live_inspection_.output());
    for (auto& output : parts_.sound_outputs) outputs_.sound.add(std::move(output));
    if (parts_.audio) {
        auto audible = std::make_unique<AudibleSound>(*parts_.audio, viewer_);
        audible_ = audible.get();
        outputs_.sound.add(std::move(audible));
    }
    frame_sink_.schedule_by(&viewer_);
    frame_sink_.mark_on(&timeline_, &chapters_);
    frame_sink_.preview_on(&previews_);
    // A new key makes the run's future anew: the timeline forgets what it
    // had seen from the next frame on, and the previews follow it.
    undone_keys_.on_new_key([this] { timeline_.forget_from(machine_->frames_shown()); });
    timeline_.on_forget([this](std::uint64_t frame) { previews_.forget_from(frame); });
    if (parts_.viewer_input) {
        viewer_step_.emplace(viewer_, timeline_, *parts_.viewer_input, parts_.viewer_display, parts_.wait,
                             parts_.stop_check);
        frame_sink_.add_step(*viewer_step_);
    }
    viewer_.set_volume(options.volume);
    viewer_.on_settle([this] {
        frame_sink_.show_held_now();
        if (audible_) audible_->follow_viewer();
    });
    viewer_.on_keys_to([this](std::uint64_t frame) { return keys_to(frame); });
    viewer_.on_scene_seek([this](std::uint64_t shown, bool forward) { seek_to_scene(shown, forward); });
    frame_sink_.on_made([this](std::uint64_t frame, const std::string& chapter) { made(frame, chapter); });
    if (parts_.run_ahead)
        frame_sink_.on_unseen([this](const pc::FrameInfo& made_unseen) { ahead(made_unseen); },
                              [this] { parts_.run_ahead->over(); });
    for (pc::KeySource* source : parts_.keys) live_keys_.add(*source);
    keys_.add(undone_keys_);
    keys_.add(scripted_keys_);
    start_machine();
}

void Run::start_machine() {
    teletype_.reset();
    pc::MachineConfig config;
    config.extended_kb = options_.xms_kb;
    config.dos_directory = options_.dos_directory.value_or(parts_.data_folder);
    pc::Console* console = parts_.console;
    machine_ = std::make_unique<pc::Machine>(config, &frame_sink_, console, &sound_sink_);
    if (needs_tap(options_) || live_inspection_.wants_tap()) machine_->attach_tap(&tap_);
    live_inspection_.machine_started();
    machine_->set_key_source(&seek_replay_);
    if (!console) {
        // DOS writes on the screen, which starts as DOS leaves it: clear, in mode 03h.
        teletype_.emplace(*machine_);
        machine_->set_console(&*teletype_);
        pc::Registers r;
        r.eax = 0x0003;
        machine_->int86(0x10, r);
    }
}

ProgramEnd Run::run_program(const Program& program) {
    return run_to_end(
        [&] {
            for (;;) {
                Session session{*machine_,
                                command_tail_,
                                volume_,
                                chapters_,
                                [this](const std::string& message) { print_error(info_, message); },
                                music_};
                try {
                    program(session);
                    return;
                } catch (const RestartRun&) {
                    restart_for_seek();
                } catch (const pc::ProgramExit&) {
                    if (!gate_.is_open()) ended_ahead();
                    // Kept open, the end waits on its last frame for a seek back.
                    if (!options_.keep_open || !viewer_step_ || !viewer_step_->hold_at_end()) throw;
                    // Keys pressed while the end held had no program to go
                    // to: the run watched again starts without them.
                    pc::KeyQueue unheard;
                    live_keys_.after_frame(machine_->frames_shown(), unheard);
                    restart_for_seek();
                }
            }
        },
        [&] { return !sound_sink_.failure().empty() ? sound_sink_.failure() : frame_sink_.failure(); });
}

void Run::seek(std::uint64_t target) {
    // A second seek before the restart replaces the target, so the last one wins.
    seek_target_ = target;
    frame_sink_.request_restart();
}

namespace {

bool same_key(const ScriptedKey& a, const ScriptedKey& b) {
    return a.scan == b.scan && a.extended == b.extended && a.press == b.press && a.typed == b.typed &&
           a.ascii == b.ascii;
}

}  // namespace

void Run::seek_to_scene(std::uint64_t shown, bool forward) {
    scene_seek_.reset();
    if (!forward) {
        if (const auto start = timeline_.previous_scene(shown, Viewer::frames_2s)) seek(*start);
        return;
    }
    if (const auto next = timeline_.next_scene(shown)) return seek(*next);
    // Not made yet: the seek runs on until the scene changes.
    scene_seek_ = SceneSeek{shown, timeline_.chapter_at(shown)};
    seek(shown + Viewer::frames_60s);
}

void Run::made(std::uint64_t frame, const std::string& chapter) {
    if (!scene_seek_) return;
    if (gate_.is_open()) {
        scene_seek_.reset();  // landed (the target, or a key wait)
        return;
    }
    if (frame <= scene_seek_->after || chapter.empty() || chapter == scene_seek_->scene) return;
    // The next scene's first frame: the seek ends here.
    scene_seek_.reset();
    seek_replay_.retarget(frame);
    split_keys_at(frame);
    gate_.open();
}

void Run::ahead(const pc::FrameInfo& info) {
    const auto goal = gate_.opens_at();
    if (!goal) return;
    constexpr double frames_per_us = pc::VgaCrtc::frames_per_second / 1e6;
    const RunAheadPlace place{
        info.number,
        goal->frame ? *goal->frame : static_cast<std::uint64_t>(static_cast<double>(goal->time_us) * frames_per_us)};
    const RunAheadAsks asks = parts_.run_ahead->made(place);
    if (asks.seek_to) return viewer_.go_to(*asks.seek_to);
    if (!asks.stop) return;
    // Stopped on the way: the next frame is the target now, as a scene's first is.
    scene_seek_.reset();
    if (seek_replay_.replaying()) {
        seek_replay_.retarget(info.number + 1);
        split_keys_at(info.number + 1);
    }
    gate_.open();
}

void Run::ended_ahead() {
    if (!parts_.run_ahead) return;
    parts_.run_ahead->over();
    const std::uint64_t last = machine_->frames_shown() > 0 ? machine_->frames_shown() - 1 : 0;
    print_error(info_, "the program ended at frame " + std::to_string(last) + " (" + Timeline::time_text(last) +
                           "), before the moment asked for: its last screen stays");
    timeline_.show(last);
    ProgramEnd end;
    frontend_.leave_screen(end, machine_->vga());
}

std::vector<ScriptedKey> Run::split_keys_at(std::uint64_t target) {
    std::vector<ScriptedKey> past, future;
    for (const ScriptedKey& k : seek_keys_) (k.frame <= target ? past : future).push_back(k);
    // The script gives its own keys after the target again.
    for (const ScriptedKey& k : options_.keys) {
        if (k.frame <= target) continue;
        const auto given = std::find_if(future.begin(), future.end(),
                                        [&](const ScriptedKey& f) { return same_key(f, k) && f.frame >= k.frame; });
        if (given != future.end()) future.erase(given);
    }
    // A seek forward passes the script's keys on the way.
    for (const ScriptedKey& k : options_.keys)
        if (k.frame >= seek_from_ && k.frame <= target) past.push_back(k);
    // The keys after the target are undone, as an editor's undo keeps them:
    // they come again until the user gives a new one.
    undone_keys_.undo(std::move(future));
    key_log_.restart(past);
    scripted_keys_.skip_through(target);
    return past;
}

void Run::restart_for_seek() {
    frame_sink_.restarted();
    const std::uint64_t target = seek_target_.value_or(0);
    seek_target_.reset();
    const std::uint64_t shown = machine_->frames_shown();
    // A key the user gave changed what comes after it: only what was shown
    // since is known of the run as it stands.
    watched_frames_ = undone_keys_.live_key_given() ? shown : std::max(watched_frames_, shown);
    // Every key known: those that reached the machine, and those a seek
    // before undid that are still to come.
    seek_keys_ = key_log_.keys();
    for (const ScriptedKey& k : undone_keys_.pending()) seek_keys_.push_back(k);
    seek_from_ = shown;
    seek_replay_.replay(split_keys_at(target), target, watched_frames_);
    gate_.close_until(target);
    frame_sink_.restart_pacing();
    outputs_.sound.restart();
    viewer_.seek_done();
    start_machine();
}

std::vector<ScriptedKey> Run::keys_to(std::uint64_t frame) const {
    // The log holds the keys that have reached the machine, the script those still to come.
    std::vector<ScriptedKey> keys;
    for (const ScriptedKey& k : key_log_.keys())
        if (k.frame <= frame) keys.push_back(k);
    for (const ScriptedKey& k : options_.keys)
        if (k.frame > frame) keys.push_back(k);
    return keys;
}

void Run::say_notes() const {
    for (const std::string& note : outputs_.frames.notes()) print_error(info_, note);
    for (const std::string& note : outputs_.sound.notes()) print_error(info_, note);
}

int Run::finish(ProgramEnd end) {
    frame_sink_.show_held();
    frontend_.program_ended(end, *machine_);
    SoundFigures sound = frontend_.sound_figures();
    const bool clip_started = gate_.has_opened();
    if (end.program_ended && end.failure.empty() && !clip_started) {
        end.failure = "--from: the program ended at frame " + std::to_string(machine_->frames_shown()) +
                      ", before the clip's start";
        end.exit_code = exit_host_failure;
    }
    finish_outputs(end, [&] {
        // Nothing went out (a stop before the clip's start): every output
        // keeps the file that was there, and no new one is made.
        if (!clip_started) return;
        outputs_.frames.finish();
        outputs_.sound.finish();
        if (options_.save_keys) save_key_list(*options_.save_keys, key_log_);
    });
    say_notes();
    frontend_.leave_screen(end, machine_->vga());
    if (!end.failure.empty()) print_error(info_, end.failure);
    PresentStats* stats = parts_.stats;
    if (options_.stats && stats) {
        stats->set_sound(std::move(sound));
        stats->set_frames_shown(machine_->frames_shown());
        frontend_.print_stats(info_, stats->line(frontend_.cpu_share()));
    }
    if (const int sig = frontend_.caught_signal(); sig && end.exit_code == 0) return 128 + sig;
    return end.exit_code;
}

namespace {

int run_once(Frontend& frontend, int argc, char** argv, const ProgramInfo& info, const Program& program) {
    // The user's settings first: the command line overrides them.
    const Settings settings = read_settings(info);
    for (const std::string& warning : settings.warnings) print_error(info, warning);
    std::vector<std::string> arguments = settings.arguments;
    arguments.insert(arguments.end(), argv + (argc > 0 ? 1 : 0), argv + argc);
    ParsedCommandLine command_line = parse_command_line(arguments, info);
    if (command_line.error.empty()) command_line.error = frontend.refusal(command_line.options);
    if (const auto answered = answer_command_line(command_line, info, DEMOS_VERSION)) return *answered;
    Options& options = command_line.options;
    if (const auto shared = outputs_sharing_a_destination(options)) return refuse_option(info, *shared);
    if (options.record)
        if (const auto no_kind = recording_of_no_kind(*options.record)) return refuse_option(info, *no_kind);
    if (const auto conflict = recording_options_conflict(options)) return refuse_option(info, *conflict);
    if (const auto failed = frontend.open(options, info)) return *failed;

    std::unique_ptr<Run> run;
    try {
        run = std::make_unique<Run>(frontend, options, info, command_line.command_tail);
    } catch (const OutputError& e) {
        if (const int sig = frontend.caught_signal()) return 128 + sig;
        print_error(info, e.what());
        return exit_host_failure;
    }
    return run->finish(run->run_program(program));
}

}  // namespace

int run_on(Frontend& frontend, int argc, char** argv, const ProgramInfo& info, const Program& program) {
    return guard_out_of_memory(info, [&] { return run_once(frontend, argc, argv, info, program); });
}

}  // namespace host
