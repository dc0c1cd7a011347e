// host::run for the page: the canvas presenter paced by the page's clock,
// the page's keys, Web Audio, and the DOS console on the VGA text screen,
// which stays on the canvas when the program ends. It ends the process
// through emscripten_force_exit: with ASYNCIFY, main has long returned once
// the program has yielded to the browser.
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

#include "host/web/page/canvas_presenter.h"
#include "host/web/page/page_clock.h"
#include "host/web/page/page_keys.h"
#include "host/web/page/web_audio.h"
#include "pc/bios_teletype.h"

#ifndef DEMOS_VERSION
#define DEMOS_VERSION "0"
#endif

namespace host {

namespace {

// The runtime starts with every permission masked, which would leave the
// files a run writes unreadable: node's runs take node's umask, the page
// the usual 022.
EM_JS(int, surrounding_umask, (), { return typeof process === 'object' && process.umask ? process.umask() : 0o022; });

// What a web build cannot do, said as a bad option.
std::string unsupported(const Options& options) {
    if (options.record) return "--record is not available in the web build";
    if (options.headless) return "--headless is not available in the page (use the node build)";
    if (options.console == ConsoleChoice::terminal) return "--console terminal is not available in the page";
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
        page_.samples(format, interleaved);
    }
    void finish() {
        if (wav_) wav_->finish();
    }
    const std::string& failure() const { return failure_; }
    std::uint64_t underruns() const { return page_.underruns(); }

private:
    std::unique_ptr<WavWriter> wav_;
    web::WebAudioOutput page_;
    std::string failure_;
};

int run_program(int argc, char** argv, const ProgramInfo& info, const std::function<void(Session&)>& program) {
    umask(static_cast<mode_t>(surrounding_umask()));
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    ParsedCommandLine command_line = parse_command_line(arguments, info);
    if (command_line.error.empty()) command_line.error = unsupported(command_line.options);
    if (const auto answered = answer_command_line(command_line, info, DEMOS_VERSION)) return *answered;
    Options& options = command_line.options;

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
    web::PageClock clock;
    Pacer pacer(clock);
    PresentStats stats;
    web::CanvasPresenter presenter;
    web::PageKeys page_keys;
    keys.add(page_keys);
    // At each animation frame only the frame due then is drawn: a frame
    // whose successor is due already would never be seen.
    presenting.emplace(Presenting{presenter, pacer, stats, true});
    keys.add(scripted_keys);
    FrameLoop loop(outputs, presenting, RunLimit(options.frames));

    pc::MachineConfig config;
    config.extended_kb = options.xms_kb;
    // Without --dir: the current folder (the page's holds the intro's music).
    config.dos_directory = options.dos_directory.value_or(".");
    auto machine = std::make_unique<pc::Machine>(config, &loop, nullptr, sound.get());
    // DOS writes on the screen, which starts as DOS leaves it: clear, in mode 03h.
    pc::BiosTeletype teletype(*machine);
    machine->set_console(&teletype);
    pc::Registers r;
    r.eax = 0x0003;
    machine->int86(0x10, r);
    machine->set_key_source(&keys);
    Session session{*machine, options, command_line.command_tail, volume,
                    [&info](const std::string& message) { print_error(info, message); }};

    ProgramEnd end = run_to_end([&] { program(session); },
                                [&] { return !sound->failure().empty() ? sound->failure() : loop.failure(); });
    finish_outputs(end, [&] {
        outputs.finish();
        sound->finish();
    });
    stats.audio_underruns(sound->underruns());
    sound.reset();

    // The screen the program left stays on the canvas (the advert's banner,
    // the intro's credits).
    const pc::Vga& vga = machine->vga();
    if (vga.frame_mode() == pc::FrameMode::text) {
        pc::Picture last;
        vga.scan_out(vga.start_address(), last);
        presenter.show_picture(last);
    } else {
        presenter.show_skipped();
    }
    if (options.stats) {
        stats.frames_shown(machine->frames_shown());
        print_error(info, stats.line(clock.busy_share()));
    }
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
