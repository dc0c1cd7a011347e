// The native frontend: a window (SDL) with its keys and the audio device,
// or headless; the terminal as the DOS console and a key source; signals
// that end the run instead of the process.
#include "host/core/run.h"

#include "host/sdl/sdl_library.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <unistd.h>

#include "host/core/frontend.h"
#include "host/core/pacing.h"
#include "host/core/progress_line.h"
#include "host/core/run_steps.h"
#include "host/core/text_screen.h"
#include "host/posix/console_choice.h"
#include "host/posix/data_folder.h"
#include "host/posix/pictures_folder.h"
#include "host/posix/quiet_stderr.h"
#include "host/posix/signals.h"
#include "host/posix/terminal.h"
#include "host/sdl/audio.h"
#include "host/sdl/window_keys.h"
#include "host/sdl/window_presenter.h"

namespace host {

namespace {

// The audio device as the last of the sound outputs.
// The audio device as the last of the sound outputs; it plays only while
// the viewer runs at 1x.
class DeviceSound final : public SoundOutput {
public:
    DeviceSound(AudioOutput& device, const Viewer* viewer) : device_(device), viewer_(viewer) {}
    void samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved,
                 std::uint64_t time_us) override {
        const bool audible = !viewer_ || viewer_->audible();
        if (audible != playing_) {
            // Fades at both edges: no clicks.
            if (audible) device_.resume();
            else device_.mute();
            playing_ = audible;
        }
        if (audible) device_.samples(format, interleaved, time_us);
    }
    // A seek: what is queued is no longer the music.
    void restart() override {
        device_.mute();
        playing_ = false;
    }

private:
    AudioOutput& device_;
    const Viewer* viewer_;
    bool playing_ = true;
};

// SDL's video for the length of a run: the library is loaded here, at the
// first window.
class SdlVideo {
public:
    SdlVideo() {
        if (!sdl_library::load(error_)) return;
        loaded_ = true;
        sdl().SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the host handles signals itself
        {
            const QuietStderr quiet;  // a display library's own complaints
            ok_ = sdl().SDL_Init(SDL_INIT_VIDEO) == 0;
        }
        // Without a reachable display SDL falls back to drawing nowhere
        // (offscreen, dummy); that is no display unless the user asked for it.
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        const char* driver = ok_ ? sdl().SDL_GetCurrentVideoDriver() : nullptr;
        if (ok_ && (!asked || !*asked) && driver && std::string_view(driver) != "x11" &&
            std::string_view(driver) != "wayland") {
            error_ = "no X11 or Wayland display could be opened";
            ok_ = false;
        } else if (!ok_) {
            error_ = sdl().SDL_GetError();
        }
    }
    ~SdlVideo() {
        if (loaded_) sdl().SDL_Quit();
    }
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

private:
    bool loaded_ = false;
    bool ok_ = false;
    std::string error_;
};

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

// Screenshots of a desktop start go into the user's pictures folder, those
// of a terminal start into the current folder.
std::filesystem::path screenshot_folder() {
    if (!input_is_desktop_start(STDIN_FILENO)) return {};
    return users_pictures_folder().value_or(std::filesystem::path());
}

// A program that ended on a text screen in the window leaves it there until
// a key or a close, when the screen has news (text_screen_is_news): the menu
// left by an ESC closes at once. A run whose keys all came from the script
// has nobody to wait for.
void hold_text_screen(const pc::Machine& machine, Window& window, WindowKeys& keys, bool keys_scripted) {
    const pc::Vga& vga = machine.vga();
    if (keys.closed() || !text_screen_is_news(machine) || (keys_scripted && !keys.gave_keys())) return;
    pc::Picture picture;
    vga.scan_out(vga.start_address(), picture);
    window.present(picture);
    while (!keys.key_or_close() && caught_signal() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(15));
}

class NativeFrontend final : public Frontend {
public:
    std::optional<int> open(Options& options, const ProgramInfo& info) override {
        started_ = std::chrono::steady_clock::now();
        stats_.emplace(started_);
        if (options.headless) stats_->set_windowless();
        program_name_ = info.name;
        // From here every signal that would end the process ends the run
        // instead; a reader that went away makes writes fail with EPIPE.
        signals_.emplace();
        // The window is made first, hidden, so that the first frame does not wait for it.
        if (!options.headless) {
            const char* x11 = std::getenv("DISPLAY");
            const char* wayland = std::getenv("WAYLAND_DISPLAY");
            if ((!x11 || !*x11) && (!wayland || !*wayland)) {
                print_error(
                    info,
                    "no display (DISPLAY and WAYLAND_DISPLAY are not set); run with --headless to go without a window");
                return exit_host_failure;
            }
            video_.emplace();
            if (!video_->ok()) {
                print_error(info, "cannot open the display (" + video_->error() +
                                      "); run with --headless to go without a window");
                return exit_host_failure;
            }
            try {
                window_ = std::make_unique<Window>(window_options(options, info));
            } catch (const std::runtime_error& e) {
                print_error(info, e.what());
                return exit_host_failure;
            }
        }
        // Headless, --console window keeps the console on the emulated screen as
        // a window run has it, so that a window run's keys replay there exactly.
        console_window_ = window_ ? console_in_window(options.console, options.headless, STDIN_FILENO)
                                  : options.console == ConsoleChoice::window;
        keys_scripted_ = !options.keys.empty();
        colour_ = text_in_colour(options.colour, STDOUT_FILENO);
        terminal_.emplace(STDIN_FILENO, stdout);
        return std::nullopt;
    }

    std::unique_ptr<SoundOutput> sound_device(const Options& options) override {
        if (options.headless) return nullptr;
        device_.emplace(program_name_);
        device_->on_silent([this](const std::string& why) {
            if (window_) window_->show_notice(why);
        });
        return std::make_unique<DeviceSound>(*device_, viewer_);
    }

    // A long headless run that writes files shows how far it has come.
    void add_frame_outputs(FrameOutputs& frames, const Options& options, bool writes_files) override {
        if (!options.headless || !options.frames || !writes_files) return;
        progress_.emplace(STDERR_FILENO, *options.frames);
        if (progress_->shown()) frames.add(std::make_unique<ProgressOutput>(*progress_));
    }

    std::optional<Presenting> presenting(const Options& options) override {
        if (!window_) return std::nullopt;
        presenter_.emplace(*window_, console_window_, program_name_, screenshot_folder());
        window_keys_.emplace(*presenter_);
        if (viewer_) window_keys_->follow(*viewer_);
        return Presenting{*presenter_, pacer_, *stats_, options.vsync, device_ ? &*device_ : nullptr};
    }
    PresentStats* stats() override { return &*stats_; }
    void take_viewer(Viewer& viewer) override { viewer_ = &viewer; }
    void take_timeline(const Timeline& timeline) override {
        if (window_) window_->follow(timeline);
    }

    void add_key_sources(pc::KeySources& keys, const ScriptedKeys& script) override {
        if (!console_window_) {
            // The script and a shown window answer the BIOS's key waits as well as the terminal.
            terminal_->set_other_keys(
                [&script, this] { return script.keys_left() || (window_keys_ && window_keys_->taking_keys()); });
            // Headless, nothing else can end the run.
            if (!window_) terminal_->end_is_esc();
            else terminal_->quiet_while_running();
            keys.add(*terminal_);
        }
        if (window_keys_) keys.add(*window_keys_);
    }
    pc::Console* console() override { return console_window_ ? nullptr : &*terminal_; }
    // Without --dir: the installed data's folder, else the current one.
    std::filesystem::path data_folder() const override { return installed_data_folder().value_or("."); }
    StopCheck stop_check() const override { return &stop_if_signalled; }
    int caught_signal() const override { return host::caught_signal(); }

    void program_ended(const ProgramEnd& end, const pc::Machine& machine) override {
        if (device_) device_->stop();  // fades out what is left
        if (console_window_ && end.program_ended && window_ && window_->shown())
            hold_text_screen(machine, *window_, *window_keys_, keys_scripted_);
        window_keys_.reset();
        presenter_.reset();
        window_.reset();
        terminal_->restore();
        if (progress_) progress_->clear();
    }
    SoundFigures sound_figures() override { return device_ ? device_->figures() : SoundFigures{}; }
    void leave_screen(ProgramEnd& end, const pc::Vga& vga) override {
        terminal_->end_open_line();
        leave_text_screen(end, vga, colour_, [this] { return terminal_->output_error(); });
    }
    double cpu_share() const override {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        return seconds > 0 ? process_cpu_seconds() / seconds : 0;
    }

private:
    std::chrono::steady_clock::time_point started_;
    std::string program_name_;
    std::optional<SignalGuard> signals_;
    std::optional<SdlVideo> video_;
    std::unique_ptr<Window> window_;
    bool console_window_ = false;
    Viewer* viewer_ = nullptr;
    bool keys_scripted_ = false;
    bool colour_ = false;
    std::optional<Terminal> terminal_;
    std::optional<AudioOutput> device_;
    std::optional<ProgressLine> progress_;
    SystemClock wall_clock_;
    Pacer pacer_{wall_clock_};
    std::optional<PresentStats> stats_;
    std::optional<WindowPresenter> presenter_;
    std::optional<WindowKeys> window_keys_;
};

}  // namespace

int run(int argc, char** argv, const ProgramInfo& info, const Program& program) {
    NativeFrontend frontend;
    return run_on(frontend, argc, argv, info, program);
}

}  // namespace host
