// The native frontend: a window (SDL) with its keys and the audio device,
// or headless; the terminal as the DOS console and a key source; signals
// that end the run instead of the process.
#include "host/core/run.h"

#include "host/sdl/sdl_library.h"
#include "host/sdl/device_open.h"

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
#include "host/core/cpu_time.h"
#include "host/core/error_line.h"
#include "host/core/exit_codes.h"
#include "host/core/leave_text_screen.h"
#include "host/core/text_screen.h"
#include "host/posix/console_choice.h"
#include "host/posix/data_folder.h"
#include "host/posix/pictures_folder.h"
#include "host/posix/quiet_stderr.h"
#include "host/posix/signals.h"
#include "host/posix/terminal.h"
#include "host/sdl/audio.h"
#include "host/sdl/window_events.h"
#include "host/sdl/window_keys.h"
#include "host/sdl/window_panel.h"
#include "host/sdl/window_presenter.h"

namespace host {

namespace {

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
        if (!loaded_) return;
        // A device open given up on is still inside the audio driver: quit
        // all but the audio, which the process's end takes down.
        if (audio_open_abandoned()) sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
        else sdl().SDL_Quit();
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
    w.look = look_named(options.look).value_or(Look::sharp);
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
void hold_text_screen(const pc::Machine& machine, Window& window, WindowEvents& events, const WindowKeys& keys,
                      bool keys_scripted) {
    const pc::Vga& vga = machine.vga();
    if (events.closed() || !text_screen_is_news(machine) || (keys_scripted && !keys.gave_keys())) return;
    pc::Picture picture;
    vga.scan_out(vga.start_address(), picture);
    window.present(picture);
    while (!events.key_or_close() && caught_signal() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(15));
}

class NativeFrontend final : public Frontend {
    // How long a paused run sleeps between two looks at the window.
    static constexpr std::chrono::milliseconds paused_poll{10};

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

    FrontendParts parts(const RunView& run) override {
        const Options& options = run.options;
        FrontendParts parts;
        parts.stats = &*stats_;
        parts.stop_check = &stop_if_signalled;
        // Without --dir: the installed data's folder, else the current one.
        parts.data_folder = installed_data_folder().value_or(".");
        if (!options.headless) {
            device_.emplace(program_name_);
            device_->on_silent([this](const std::string& why) {
                if (window_) window_->show_notice(why);
            });
            parts.audio = &*device_;
        }
        // A long headless run that writes files shows how far it has come.
        if (options.headless && options.frames && run.writes_files) {
            progress_.emplace(STDERR_FILENO, *options.frames);
            if (progress_->shown()) parts.frame_outputs.push_back(std::make_unique<ProgressOutput>(*progress_));
        }
        if (window_) {
            window_->draw_timeline(run.timeline);
            if (run.previews) window_->draw_previews(*run.previews);
            presenter_.emplace(*window_, console_window_, program_name_, screenshot_folder());
            events_.emplace(*presenter_);
            events_->pause_on_blur(options.pause_on_blur);
            inspector_.emplace(run.inspection, *window_, program_name_ + " inspector");
            events_->inspect_with(&*inspector_);
            window_keys_.emplace(*events_);
            parts.presenting.emplace(
                Presenting{*presenter_, pacer_, *stats_, options.vsync, device_ ? &*device_ : nullptr});
            parts.viewer_input = &*events_;
            panel_.emplace(*window_, run.viewer, run.timeline, *stats_,
                           [this] { return device_ ? device_->figures() : SoundFigures{}; });
            parts.viewer_display = &*panel_;
            parts.wait = [] { std::this_thread::sleep_for(paused_poll); };
        }
        if (!console_window_) {
            // The script and a shown window answer the BIOS's key waits as well as the terminal.
            terminal_->set_other_keys([&script = run.script, this] {
                return script.keys_left() || (window_keys_ && window_keys_->taking_keys());
            });
            // Headless, nothing else can end the run.
            if (window_) terminal_->quiet_while_running();
            else terminal_->end_is_esc();
            parts.keys.push_back(&*terminal_);
            parts.console = &*terminal_;
        }
        if (window_keys_) parts.keys.push_back(&*window_keys_);
        return parts;
    }
    int caught_signal() const override { return host::caught_signal(); }

    void program_ended(const ProgramEnd& end, const pc::Machine& machine) override {
        if (device_) device_->stop();  // fades out what is left
        if (console_window_ && end.program_ended && window_ && window_->shown())
            hold_text_screen(machine, *window_, *events_, *window_keys_, keys_scripted_);
        window_keys_.reset();
        panel_.reset();
        events_.reset();
        inspector_.reset();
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
    bool keys_scripted_ = false;
    bool colour_ = false;
    std::optional<Terminal> terminal_;
    std::optional<AudioOutput> device_;
    std::optional<ProgressLine> progress_;
    SystemClock wall_clock_;
    Pacer pacer_{wall_clock_};
    std::optional<PresentStats> stats_;
    std::optional<WindowPresenter> presenter_;
    std::optional<InspectorWindow> inspector_;
    std::optional<WindowEvents> events_;
    std::optional<WindowKeys> window_keys_;
    std::optional<WindowPanel> panel_;
};

}  // namespace

int run(int argc, char** argv, const ProgramInfo& info, const Program& program) {
    NativeFrontend frontend;
    return run_on(frontend, argc, argv, info, program);
}

}  // namespace host
