#include "host/core/run.h"

#include <vector>

#include "host/core/command_line_answer.h"
#include "host/core/error_line.h"
#include "host/core/exit_codes.h"
#include "host/core/inspect_output.h"
#include "host/core/memory_guard.h"
#include "host/outputs/frame_recorder.h"
#include "host/outputs/recording_shape.h"
#include "host/outputs/output_file.h"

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
      parts_(frontend.parts(
          RunView{options, viewer_, timeline_, scripted_keys_, !outputs_.frames.empty() || !outputs_.sound.empty()})),
      gate_(options.from),
      frame_sink_(outputs_.frames, parts_.presenting, RunLimit(options.frames), parts_.stop_check, &gate_),
      sound_sink_(outputs_.sound, &gate_) {
    for (auto& output : parts_.frame_outputs) outputs_.frames.add(std::move(output));
    for (auto& output : parts_.sound_outputs) outputs_.sound.add(std::move(output));
    if (parts_.audio) outputs_.sound.add(std::make_unique<AudibleSound>(*parts_.audio, viewer_));
    frame_sink_.schedule_by(&viewer_);
    frame_sink_.mark_on(&timeline_, &chapters_);
    if (parts_.viewer_input) {
        viewer_step_.emplace(viewer_, timeline_, *parts_.viewer_input, parts_.viewer_display, parts_.wait,
                             parts_.stop_check);
        frame_sink_.add_step(*viewer_step_);
    }
    viewer_.on_settle([this] { frame_sink_.show_held_now(); });
    viewer_.on_keys_to([this](std::uint64_t frame) { return keys_to(frame); });
    for (pc::KeySource* source : parts_.keys) keys_.add(*source);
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
    if (needs_tap(options_)) machine_->attach_tap(&tap_);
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
                }
            }
        },
        [&] { return !sound_sink_.failure().empty() ? sound_sink_.failure() : frame_sink_.failure(); });
}

void Run::seek(std::uint64_t target) {
    seek_target_ = target;
    frame_sink_.request_restart();
}

void Run::restart_for_seek() {
    const std::uint64_t target = seek_target_.value_or(0);
    seek_target_.reset();
    const std::uint64_t shown = machine_->frames_shown();
    // The keys up to the target; later ones are dropped, as an edit would.
    std::vector<ScriptedKey> past;
    for (const ScriptedKey& k : key_log_.keys())
        if (k.frame <= target) past.push_back(k);
    // A seek forward passes the script's keys on the way.
    for (const ScriptedKey& k : options_.keys)
        if (k.frame >= shown && k.frame <= target) past.push_back(k);
    key_log_.restart(past);
    scripted_keys_.skip_through(target);
    seek_replay_.replay(std::move(past), target);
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
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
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
