// host::run for WebAssembly, built twice:
//  - for node (the default): a headless run with the native command line,
//    real files, and the terminal's console and keys (stdout, stdin), the
//    text screen left printed at the end, as the native build does with
//    --headless;
//  - for the page (DEMOS_WEB_PAGE): the canvas presenter paced by the page's
//    clock, the page's keys, Web Audio, and the DOS console on the VGA text
//    screen, which stays on the canvas when the program ends.
// Both end the process through emscripten_force_exit: with ASYNCIFY, main
// has long returned once the program has yielded to the browser.
#include "host/run.h"

#include <emscripten.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <sys/stat.h>

#include "host/frame_outputs.h"
#include "host/output_file.h"
#include "host/pacing.h"
#include "host/run_loop.h"
#include "host/scripted_keys.h"
#include "host/text_screen.h"
#include "host/wav_writer.h"
#include "pc/exit.h"

#ifdef DEMOS_WEB_PAGE
#include "host/web/canvas_presenter.h"
#include "host/web/page_clock.h"
#include "host/web/page_keys.h"
#include "host/web/web_audio.h"
#include "pc/bios_teletype.h"
#else
#include <unistd.h>

#include "host/terminal.h"
#endif

#ifndef DEMOS_VERSION
#define DEMOS_VERSION "0"
#endif

namespace host {

namespace {

constexpr int exit_host_failure = 1;
constexpr int exit_bad_option = 2;

// The runtime starts with every permission masked, which would leave the
// files a run writes unreadable: node's runs take node's umask, the page
// the usual 022.
EM_JS(int, surrounding_umask, (), { return typeof process === 'object' && process.umask ? process.umask() : 0o022; });

void print_error(const ProgramInfo& info, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", info.name, message.c_str());
}

// What a web build cannot do, said as a bad option.
std::string unsupported(const Options& options) {
    if (options.record) return "--record is not available in the web build";
#ifdef DEMOS_WEB_PAGE
    if (options.headless) return "--headless is not available in the page (use the node build)";
    if (options.console == ConsoleChoice::terminal) return "--console terminal is not available in the page";
#else
    if (options.console == ConsoleChoice::window) return "--console window needs a window; node runs are headless";
#endif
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
#ifdef DEMOS_WEB_PAGE
        page_.samples(format, interleaved);
#endif
    }
    void finish() {
        if (wav_) wav_->finish();
    }
    const std::string& failure() const { return failure_; }
#ifdef DEMOS_WEB_PAGE
    std::uint64_t underruns() const { return page_.underruns(); }
#endif

private:
    std::unique_ptr<WavWriter> wav_;
#ifdef DEMOS_WEB_PAGE
    web::WebAudioOutput page_;
#endif
    std::string failure_;
};

int run_program(int argc, char** argv, const ProgramInfo& info, const std::function<void(Session&)>& program) {
    umask(static_cast<mode_t>(surrounding_umask()));
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    ParsedCommandLine command_line = parse_command_line(arguments, info);
    if (command_line.error.empty()) command_line.error = unsupported(command_line.options);
    if (!command_line.error.empty()) {
        print_error(info, command_line.error);
        std::fprintf(stderr, "Try '%s --help' for more information.\n", info.name);
        return exit_bad_option;
    }
    Options& options = command_line.options;
    if (options.help) {
        std::fputs(help_text(info).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s %s\n", info.name, DEMOS_VERSION);
        return 0;
    }
#ifndef DEMOS_WEB_PAGE
    options.headless = true;  // node has no window
#endif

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
#ifdef DEMOS_WEB_PAGE
    web::PageClock clock;
    Pacer pacer(clock);
    PresentStats stats;
    web::CanvasPresenter presenter;
    web::PageKeys page_keys;
    keys.add(page_keys);
    // At each animation frame only the frame due then is drawn: a frame
    // whose successor is due already would never be seen.
    presenting.emplace(Presenting{presenter, pacer, stats, true});
#else
    Terminal terminal(STDIN_FILENO, stdout);
    // The script answers the BIOS's key waits as well as stdin.
    terminal.set_other_keys([&] { return scripted_keys.keys_left(); });
    keys.add(terminal);
#endif
    keys.add(scripted_keys);
    FrameLoop loop(outputs, presenting, RunLimit(options.frames));

    pc::MachineConfig config;
    config.extended_kb = options.xms_kb;
    // Without --dir: the current folder (the page's holds the intro's music).
    config.dos_directory = options.dos_directory.value_or(".");
#ifdef DEMOS_WEB_PAGE
    auto machine = std::make_unique<pc::Machine>(config, &loop, nullptr, sound.get());
    // DOS writes on the screen, which starts as DOS leaves it: clear, in mode 03h.
    pc::BiosTeletype teletype(*machine);
    machine->set_console(&teletype);
    pc::Registers r;
    r.eax = 0x0003;
    machine->int86(0x10, r);
#else
    auto machine = std::make_unique<pc::Machine>(config, &loop, &terminal, sound.get());
#endif
    machine->set_key_source(&keys);
    Session session{*machine, options, command_line.command_tail, volume,
                    [&info](const std::string& message) { print_error(info, message); }};

    int exit_code = 0;
    std::string failure;
    try {
        program(session);
    } catch (const pc::ProgramExit& e) {
        exit_code = e.return_code;
    } catch (const pc::HostStop& e) {
        exit_code = e.exit_code;
        if (!loop.failure().empty()) failure = loop.failure();
        if (!sound->failure().empty()) failure = sound->failure();
    } catch (const std::exception& e) {
        failure = std::string("internal error: ") + e.what();
        exit_code = exit_host_failure;
    }

    if (failure.empty()) {
        try {
            outputs.finish();
            sound->finish();
        } catch (const OutputError& e) {
            failure = e.what();
            exit_code = exit_host_failure;
        }
    }
#ifdef DEMOS_WEB_PAGE
    stats.audio_underruns(sound->underruns());
#endif
    sound.reset();

#ifdef DEMOS_WEB_PAGE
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
#else
    std::fputs(text_screen_left(machine->vga()).c_str(), stdout);
    // Console text lost on the way out is a failure even when it happened
    // long before the end.
    errno = 0;
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && failure.empty()) {
        const int e = terminal.output_error() ? terminal.output_error() : errno ? errno : EIO;
        failure = output_failure("standard output", e);
        if (exit_code == 0) exit_code = exit_host_failure;
    }
#endif
    if (!failure.empty()) print_error(info, failure);
    return exit_code;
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
