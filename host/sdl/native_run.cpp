#include "host/core/run.h"

#include <SDL.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <unistd.h>

#include "host/sdl/audio.h"
#include "host/posix/console_choice.h"
#include "host/posix/data_folder.h"
#include "host/core/pacing.h"
#include "host/core/progress_line.h"
#include "host/core/run_steps.h"
#include "host/posix/quiet_stderr.h"
#include "host/core/run_loop.h"
#include "host/core/scripted_keys.h"
#include "host/posix/signals.h"
#include "host/posix/terminal.h"
#include "host/outputs/wav_writer.h"
#include "host/sdl/window_keys.h"
#include "host/sdl/window_presenter.h"
#include "host/posix/pictures_folder.h"
#include "host/core/text_screen.h"
#include "pc/bios_teletype.h"
#include "pc/exit.h"

#ifndef DEMOS_VERSION
#define DEMOS_VERSION "0"
#endif

namespace host {

namespace {

// The machine's sound: to the WAV file and, in a window, to the audio device.
class Sound final : public pc::AudioSink {
public:
    Sound(const Options& options, const std::string& program_name) {
        if (options.wav) wav_ = std::make_unique<WavWriter>(*options.wav);
        if (!options.headless) device_ = std::make_unique<AudioOutput>(program_name);
    }
    // The recording takes the music too, placed by the machine's clock.
    void record_into(FrameRecorder* recorder, const pc::Machine& machine) {
        recorder_ = recorder;
        machine_ = &machine;
    }
    void samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved) override {
        try {
            if (wav_) wav_->samples(format, interleaved);
            if (recorder_) recorder_->samples(format, interleaved, machine_->now() / pc::ps_per_us);
        } catch (const OutputError& e) {
            failure_ = e.what();
            wav_.reset();
            recorder_ = nullptr;
            throw pc::HostStop{exit_host_failure};
        }
        if (device_) device_->samples(format, interleaved);
    }
    void finish() {
        device_.reset();
        if (wav_) wav_->finish();
    }
    std::uint64_t underruns() const { return device_ ? device_->underruns() : 0; }
    const std::string& failure() const { return failure_; }

private:
    std::unique_ptr<WavWriter> wav_;
    FrameRecorder* recorder_ = nullptr;
    const pc::Machine* machine_ = nullptr;
    std::unique_ptr<AudioOutput> device_;
    std::string failure_;
};

// SDL's video for the length of a run.
class SdlVideo {
public:
    SdlVideo() {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the host handles signals itself
        {
            const QuietStderr quiet;  // a display library's own complaints
            ok_ = SDL_Init(SDL_INIT_VIDEO) == 0;
        }
        // Without a reachable display SDL falls back to drawing nowhere
        // (offscreen, dummy); that is no display unless the user asked for it.
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        const char* driver = ok_ ? SDL_GetCurrentVideoDriver() : nullptr;
        if (ok_ && (!asked || !*asked) && driver && std::string_view(driver) != "x11" && std::string_view(driver) != "wayland") {
            SDL_SetError("no X11 or Wayland display could be opened");
            ok_ = false;
        }
    }
    ~SdlVideo() { SDL_Quit(); }
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// Screenshots of a desktop start go into the user's pictures folder, those
// of a terminal start into the current folder.
std::filesystem::path screenshot_folder() {
    if (!input_is_desktop_start(STDIN_FILENO)) return {};
    return users_pictures_folder().value_or(std::filesystem::path());
}

WindowOptions window_options(const Options& options, const ProgramInfo& info) {
    WindowOptions w;
    w.title = info.name;
    w.fullscreen = options.fullscreen;
    w.square_pixels = options.square_pixels;
    w.integer_scaling = options.integer_scaling;
    w.scale = options.scale;
    w.vsync = options.vsync;
    return w;
}

// A program that ended on a text screen in the window leaves it there until
// a key or a close, when the screen has news (text_screen_is_news): the menu
// left by an ESC closes at once. A run whose keys all came from the script
// has nobody to wait for.
void hold_text_screen(pc::Machine& machine, Window& window, WindowKeys& keys, bool keys_scripted) {
    const pc::Vga& vga = machine.vga();
    if (keys.closed() || !text_screen_is_news(machine) || (keys_scripted && !keys.gave_keys())) return;
    pc::Picture picture;
    vga.scan_out(vga.start_address(), picture);
    window.present(picture);
    while (!keys.key_or_close() && caught_signal() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(15));
}

}  // namespace

int run(int argc, char** argv, const ProgramInfo& info, const std::function<void(Session&)>& program) {
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const ParsedCommandLine command_line = parse_command_line(arguments, info);
    if (const auto answered = answer_command_line(command_line, info, DEMOS_VERSION)) return *answered;
    const Options& options = command_line.options;
    if (options.headless && options.console == ConsoleChoice::window)
        return refuse_option(info, "--console window needs a window; drop --headless");
    const auto started = std::chrono::steady_clock::now();

    // From here every signal that would end the process ends the run instead;
    // a reader that went away makes writes fail with EPIPE.
    SignalGuard signals;

    // The window is made first, hidden, so that the first frame does not wait for it.
    std::optional<SdlVideo> video;
    std::unique_ptr<Window> window;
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
        try {
            window = std::make_unique<Window>(window_options(options, info));
        } catch (const std::runtime_error& e) {
            print_error(info, e.what());
            return exit_host_failure;
        }
    }
    const bool console_window = window && console_in_window(options.console, options.headless, STDIN_FILENO);

    Terminal terminal(STDIN_FILENO, stdout);
    TraceVolume volume;
    FrameOutputs outputs;
    FrameRecorder* recording = nullptr;
    std::unique_ptr<Sound> sound;
    try {
        outputs = open_frame_outputs(options, volume, &recording);
        sound = std::make_unique<Sound>(options, info.name);
    } catch (const OutputError& e) {
        if (const int sig = caught_signal()) return 128 + sig;
        print_error(info, e.what());
        return exit_host_failure;
    }
    // A long headless run that writes files shows how far it has come.
    std::optional<ProgressLine> progress;
    if (options.headless && options.frames && (!outputs.empty() || options.wav)) {
        progress.emplace(STDERR_FILENO, *options.frames);
        if (progress->shown()) outputs.add(std::make_unique<ProgressOutput>(*progress));
    }

    // The parts of the run: presenter and pacer in a window, the key sources, the frame loop.
    SystemClock wall_clock;
    Pacer pacer(wall_clock);
    PresentStats stats(started);
    std::optional<WindowPresenter> presenter;
    std::optional<WindowKeys> window_keys;
    ScriptedKeys scripted_keys(options.keys);
    pc::KeySources keys;
    if (window) {
        presenter.emplace(*window, console_window, info.name, screenshot_folder());
        window_keys.emplace(*presenter);
    }
    if (!console_window) {
        // The script and a shown window answer the BIOS's key waits as well as the terminal.
        terminal.set_other_keys([&] { return scripted_keys.keys_left() || (window_keys && window_keys->taking_keys()); });
        keys.add(terminal);
    }
    if (window_keys) keys.add(*window_keys);
    keys.add(scripted_keys);
    std::optional<Presenting> presenting;
    if (presenter) presenting.emplace(Presenting{*presenter, pacer, stats, options.vsync});
    FrameLoop loop(outputs, presenting, RunLimit(options.frames), &stop_if_signalled);

    pc::MachineConfig config;
    config.extended_kb = options.xms_kb;
    // Without --dir: the installed data's folder, else the current one.
    config.dos_directory = options.dos_directory.value_or(installed_data_folder().value_or("."));
    auto machine = std::make_unique<pc::Machine>(config, &loop, &terminal, sound.get());
    machine->set_key_source(&keys);
    sound->record_into(recording, *machine);
    std::optional<pc::BiosTeletype> teletype;
    if (console_window) {
        // DOS writes on the screen, which starts as DOS leaves it: clear, in mode 03h.
        teletype.emplace(*machine);
        machine->set_console(&*teletype);
        pc::Registers r;
        r.eax = 0x0003;
        machine->int86(0x10, r);
    }
    Session session{*machine, options, command_line.command_tail, volume,
                    [&info](const std::string& message) { print_error(info, message); }};

    ProgramEnd end = run_to_end([&] { program(session); },
                                [&] { return !sound->failure().empty() ? sound->failure() : loop.failure(); });

    if (console_window && end.program_ended && window->shown()) hold_text_screen(*machine, *window, *window_keys, !options.keys.empty());
    window_keys.reset();
    presenter.reset();
    window.reset();
    terminal.restore();
    if (progress) progress->clear();
    const std::uint64_t underruns = sound->underruns();
    finish_outputs(end, [&] {
        outputs.finish();
        sound->finish();
    });
    sound.reset();

    leave_text_screen(end, machine->vga(), text_in_colour(options.colour, STDOUT_FILENO),
                      [&] { return terminal.output_error(); });
    if (!end.failure.empty()) print_error(info, end.failure);
    if (options.stats) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        stats.audio_underruns(underruns);
        stats.frames_shown(machine->frames_shown());
        print_error(info, stats.line(seconds > 0 ? process_cpu_seconds() / seconds : 0));
    }
    if (const int sig = caught_signal(); sig && end.exit_code == 0) return 128 + sig;
    return end.exit_code;
}

}  // namespace host
