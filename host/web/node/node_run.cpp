// host::run for node: a headless run with the native command line, real
// files, and the terminal's console and keys (stdin, stdout), the text
// screen left printed at the end, as the native build does with --headless.
// It ends the process through emscripten_force_exit.
#include "host/core/run.h"

#include <emscripten.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <sys/stat.h>

#include "host/outputs/frame_outputs.h"
#include "host/outputs/output_file.h"
#include "host/core/pacing.h"
#include "host/core/run_loop.h"
#include "host/core/run_steps.h"
#include "host/core/scripted_keys.h"
#include "host/outputs/wav_writer.h"
#include "pc/exit.h"

#include <unistd.h>

#include "host/posix/terminal.h"

#ifndef DEMOS_VERSION
#define DEMOS_VERSION "0"
#endif

namespace host {

namespace {

// The runtime starts with every permission masked, which would leave the
// files a run writes unreadable: node's runs take node's umask, the page
// the usual 022.
EM_JS(int, surrounding_umask, (), { return typeof process === 'object' && process.umask ? process.umask() : 0o022; });

// Node's own look at its standard output: the runtime's isatty takes every
// stream for a terminal.
EM_JS(int, stdout_is_terminal, (), { return require('tty').isatty(1) ? 1 : 0; });

bool text_in_colour(ColourChoice choice) {
    if (choice == ColourChoice::automatic) return stdout_is_terminal() != 0;
    return choice == ColourChoice::always;
}

// What a web build cannot do, said as a bad option.
std::string unsupported(const Options& options) {
    if (options.record) return "--record is not available in the web build";
    if (options.console == ConsoleChoice::window) return "--console window needs a window; node runs are headless";
    return {};
}

// The machine's sound: to the WAV file and, in the page, to Web Audio.
class Sound final : public pc::AudioSink {
public:
    explicit Sound(const Options& options) {
        if (options.wav) wav_ = std::make_unique<WavWriter>(*options.wav);
    }
    void samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved) override {
        if (wav_) {
            try {
                wav_->samples(format, interleaved);
            } catch (const OutputError& e) {
                failure_ = e.what();
                wav_.reset();
                throw pc::HostStop{exit_host_failure};
            }
        }
    }
    void finish() {
        if (wav_) wav_->finish();
    }
    const std::string& failure() const { return failure_; }

private:
    std::unique_ptr<WavWriter> wav_;
    std::string failure_;
};

int run_program(int argc, char** argv, const ProgramInfo& info, const std::function<void(Session&)>& program) {
    umask(static_cast<mode_t>(surrounding_umask()));
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    ParsedCommandLine command_line = parse_command_line(arguments, info);
    if (command_line.error.empty()) command_line.error = unsupported(command_line.options);
    if (const auto answered = answer_command_line(command_line, info, DEMOS_VERSION)) return *answered;
    Options& options = command_line.options;
    options.headless = true;  // node has no window

    TraceVolume volume;
    FrameOutputs outputs;
    std::unique_ptr<Sound> sound;
    try {
        outputs = open_frame_outputs(options, volume);
        sound = std::make_unique<Sound>(options);
    } catch (const OutputError& e) {
        print_error(info, e.what());
        return exit_host_failure;
    }

    ScriptedKeys scripted_keys(options.keys);
    pc::KeySources keys;
    std::optional<Presenting> presenting;
    Terminal terminal(STDIN_FILENO, stdout);
    // The script answers the BIOS's key waits as well as stdin.
    terminal.set_other_keys([&] { return scripted_keys.keys_left(); });
    keys.add(terminal);
    keys.add(scripted_keys);
    FrameLoop loop(outputs, presenting, RunLimit(options.frames));

    pc::MachineConfig config;
    config.extended_kb = options.xms_kb;
    // Without --dir: the current folder (the page's holds the intro's music).
    config.dos_directory = options.dos_directory.value_or(".");
    auto machine = std::make_unique<pc::Machine>(config, &loop, &terminal, sound.get());
    machine->set_key_source(&keys);
    Session session{*machine, options, command_line.command_tail, volume,
                    [&info](const std::string& message) { print_error(info, message); }};

    ProgramEnd end = run_to_end([&] { program(session); },
                                [&] { return !sound->failure().empty() ? sound->failure() : loop.failure(); });
    finish_outputs(end, [&] {
        outputs.finish();
        sound->finish();
    });
    sound.reset();

    leave_text_screen(end, machine->vga(), text_in_colour(options.colour),
                      [&] { return terminal.output_error(); });
    if (!end.failure.empty()) print_error(info, end.failure);
    return end.exit_code;
}

}  // namespace

int run(int argc, char** argv, const ProgramInfo& info, const std::function<void(Session&)>& program) {
    const int exit_code = run_program(argc, argv, info, program);
    std::fflush(stdout);
    std::fflush(stderr);
    emscripten_force_exit(exit_code);
    return exit_code;
}

}  // namespace host
