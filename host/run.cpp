/*
 * Takes one program from its command line to an exit code. Options come first, then signal
 * handlers, video, outputs and sound; a failure reported there returns before a machine exists.
 * The machine gets the display, the terminal and the sound as its sinks, and the program ends by
 * returning or by throwing, which the catch clauses turn into an exit code and perhaps a failure
 * message. After that the window and terminal are given up, the outputs finished, and the text
 * screen and the message printed, in that order.
 */
#include "host/run.h"

#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <unistd.h>

#include "host/audio.h"
#include "host/data_folder.h"
#include "host/display.h"
#include "host/signals.h"
#include "host/terminal.h"
#include "host/text_screen.h"
#include "host/wav_writer.h"
#include "pc/exit.h"

#ifndef DEMOS_VERSION
#define DEMOS_VERSION "0"
#endif

namespace host {

namespace {

constexpr int exit_host_failure = 1;
constexpr int exit_bad_option = 2;

// The machine's sound: to the WAV file and, in a window, to the audio device.
class Sound final : public pc::AudioSink {
public:
    Sound(const Options& options, const std::string& program_name) {
        if (options.wav) wav_ = std::make_unique<WavWriter>(*options.wav);
        if (!options.headless) device_ = std::make_unique<AudioOutput>(program_name);
    }
    void samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved) override {
        if (wav_) {
            try {
                wav_->samples(format, interleaved);
            } catch (const OutputError& e) {
                // HostStop carries only a number, so the text waits here until run fetches it with
                // failure(). Dropping the writer keeps later calls away from the file that failed.
                failure_ = e.what();
                wav_.reset();
                throw pc::HostStop{exit_host_failure};
            }
        }
        if (device_) device_->samples(format, interleaved);
    }
    void finish() {
        device_.reset();
        if (wav_) wav_->finish();
    }
    const std::string& failure() const { return failure_; }

private:
    std::unique_ptr<WavWriter> wav_;
    std::unique_ptr<AudioOutput> device_;
    std::string failure_;
};

// SDL's video for the length of a run.
class SdlVideo {
public:
    SdlVideo() {
        // Set before SDL_Init, since SDL reads the hint when it decides whether to install its own
        // handlers.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the host handles SIGINT and SIGTERM itself
        ok_ = SDL_Init(SDL_INIT_VIDEO) == 0;
        // Without a reachable display SDL falls back to drawing nowhere
        // (offscreen, dummy); that is no display unless the user asked for it.
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        const char* driver = ok_ ? SDL_GetCurrentVideoDriver() : nullptr;
        if (ok_ && (!asked || !*asked) && driver && std::string_view(driver) != "x11" && std::string_view(driver) != "wayland") {
            // Gives run a reason to print through SDL_GetError, just as a failed SDL_Init does.
            SDL_SetError("no X11 or Wayland display could be opened");
            ok_ = false;
        }
    }
    // SDL_Quit may be called after a failed SDL_Init too, so ok_ needs no test.
    ~SdlVideo() { SDL_Quit(); }
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

void print_error(const ProgramInfo& info, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", info.name, message.c_str());
}

}  // namespace

int run(int argc, char** argv, const ProgramInfo& info, const std::function<void(Session&)>& program) {
    // Leaves out the program's name; with argc 0 the range is simply empty.
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ParsedCommandLine command_line = parse_command_line(arguments, info);
    if (!command_line.error.empty()) {
        print_error(info, command_line.error);
        std::fprintf(stderr, "Try '%s --help' for more information.\n", info.name);
        return exit_bad_option;
    }
    const Options& options = command_line.options;
    if (options.help) {
        std::fputs(help_text(info).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s %s\n", info.name, DEMOS_VERSION);
        return 0;
    }

    // A reader that went away makes writes fail instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Locals go in reverse order, so the handlers stay installed until the machine, display,
    // terminal and video declared below are gone.
    SignalGuard signals;

    // Stays empty with --headless. Declared before display, so that SDL_Quit runs after the
    // display is destroyed.
    std::optional<SdlVideo> video;
    if (!options.headless) {
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((!x11 || !*x11) && (!wayland || !*wayland)) {
            print_error(info, "no display (DISPLAY and WAYLAND_DISPLAY are not set); run with --headless to go without a window");
            return exit_host_failure;
        }
        video.emplace();
        if (!video->ok()) {
            print_error(info, std::string("cannot open the display (") + SDL_GetError() + "); run with --headless to go without a window");
            return exit_host_failure;
        }
    }

    int exit_code = 0;
    std::string failure;
    Terminal terminal(STDIN_FILENO, stdout);
    Display display(options, info.name);
    std::unique_ptr<Sound> sound;
    try {
        display.open_outputs();
        sound = std::make_unique<Sound>(options, info.name);
    } catch (const OutputError& e) {
        print_error(info, e.what());
        return exit_host_failure;
    }

    pc::MachineConfig config;
    config.extended_kb = options.xms_kb;
    // Without --dir: the installed data's folder, else the current one.
    config.dos_directory = options.dos_directory.value_or(installed_data_folder().value_or("."));
    auto machine = std::make_unique<pc::Machine>(config, &display, &terminal, sound.get());
    display.attach(*machine);
    Session session{*machine, options, command_line.command_tail, {},
                    [&info](const std::string& message) { print_error(info, message); }};
    display.set_volume_probe(&session.volume_probe);

    try {
        program(session);
    } catch (const pc::ProgramExit& e) {
        exit_code = e.return_code;
    } catch (const pc::HostStop& e) {
        // A stop by signal has a code but no failure text: SIGINT (2) arrives as 130, and the
        // outputs are still finished below. If both sinks failed, the sound's message is the one
        // kept.
        exit_code = e.exit_code;
        if (!display.failure().empty()) failure = display.failure();
        if (!sound->failure().empty()) failure = sound->failure();
    } catch (const std::exception& e) {
        failure = std::string("internal error: ") + e.what();
        exit_code = exit_host_failure;
    }

    display.close_window();
    terminal.restore();
    // Only a failure text skips finishing, not a nonzero exit code, so the first error remains the
    // one reported.
    if (failure.empty()) {
        try {
            display.finish();
            sound->finish();
        } catch (const OutputError& e) {
            failure = e.what();
            exit_code = exit_host_failure;
        }
    }
    // The machine was given this pointer, so it must not run from here on; only its text screen is
    // read below.
    sound.reset();

    const std::string screen = text_screen_left(machine->vga());
    std::fputs(screen.c_str(), stdout);
    // Buffered text that cannot be written may show up only at the flush. An exit code already set
    // is kept.
    if (std::fflush(stdout) != 0 && exit_code == 0) exit_code = exit_host_failure;
    if (!failure.empty()) print_error(info, failure);
    // Covers a signal that was noted but never ended the program through HostStop: SIGTERM (15)
    // gives 143, unless another code is already set.
    if (const int sig = caught_signal(); sig && exit_code == 0) exit_code = 128 + sig;
    return exit_code;
}

}  // namespace host
