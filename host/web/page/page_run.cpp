// The page frontend: the canvas presenter paced by the page's clock, the
// page's input (keys by position, the timeline's seeks, links; pushed by the
// script through page_input.h's exports) with the viewer's timeline shown
// on the page, Web Audio, and the DOS console on the VGA text screen, which
// stays on the canvas when the program ends. The page hears of the end from
// the run itself: with ASYNCIFY, main has long returned to the browser once
// the program has yielded, and the page lives on after the program.
#include "host/core/run.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>
#include <sys/stat.h>

#include "host/cli/text_fields.h"
#include "host/core/frontend.h"
#include "host/core/pacing.h"
#include "host/web/page/canvas_presenter.h"
#include "host/web/page/page_clock.h"
#include "host/web/page/page_input.h"
#include "host/web/page/page_probe.h"
#include "host/web/page/page_keys.h"
#include "host/web/page/page_run_ahead.h"
#include "host/core/viewer_panel.h"
#include "host/web/page/page_preview.h"
#include "host/web/page/page_viewer.h"
#include "host/web/page/web_audio.h"

namespace host {

namespace {

// clang-format off
EM_JS(void, page_program_ended, (int code), { webHost.exited(code); });
// The choices this browser kept (page_choices.js): the volume, -1 for none,
// and whether muted.
EM_JS(int, page_kept_volume, (), { return webHost.kept.volume ?? -1; });
EM_JS(int, page_kept_muted, (), { return webHost.kept.muted ? 1 : 0; });
// clang-format on

// Whether `name` is, letter case aside (DOS knows no case), a file the page
// brought with it: the files there before the run.
bool is_a_page_file(const std::filesystem::path& name) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(".", ec))
        if (entry.is_regular_file(ec) && lower(entry.path().filename().string()) == lower(name.string())) return true;
    return false;
}

class PageFrontend final : public Frontend {
public:
    std::string refusal(const Options& options) const override {
        if (options.record) return "--record is not available in the web build";
        if (options.contact_sheet) return "--contact-sheet is not available in the page";
        if (options.headless) return "--headless is not available in the page (use the node build)";
        if (options.console == ConsoleChoice::terminal) return "--console terminal is not available in the page";
        // The page offers the files a run wrote by their names, from one
        // folder, which holds the page's own files too (the music): an output
        // takes a name of its own there.
        std::vector<std::pair<const char*, std::filesystem::path>> named;
        if (options.trace) named.emplace_back("--trace", *options.trace);
        if (options.wav) named.emplace_back("--wav", *options.wav);
        if (options.save_keys) named.emplace_back("--save-keys", *options.save_keys);
        for (const Screenshot& s : options.screenshots) named.emplace_back("--screenshot", s.file);
        for (const auto& [option, file] : named) {
            if (file.has_parent_path()) return std::string(option) + " takes a file name without a folder in the page";
            if (is_a_page_file(file))
                return std::string(option) + ": " + file.string() + " is one of the page's own files";
        }
        return {};
    }
    // A moment past the furthest a run goes ahead goes there, said in a line.
    // A person watching the page keeps its end open, to seek back and watch
    // again; a run that writes files ends, so that the page can offer them.
    std::optional<int> open(Options& options, const ProgramInfo& info) override {
        if (options.from && web::past_furthest_ahead(*options.from)) {
            options.from = ClipStart{web::furthest_ahead_frame(), 0};
            print_error(info, "the moment asked for is past the furthest the page runs ahead (" +
                                  Timeline::time_text(*options.from->frame) + "): it goes there");
        }
        if (!options.trace && !options.wav && options.screenshots.empty() && !options.save_keys)
            options.keep_open = true;
        // The volume this browser kept from its last visit (none when the address sets one).
        if (const int volume = page_kept_volume(); volume >= 0) options.volume = std::min(volume, 100);
        return std::nullopt;
    }
    // At each animation frame only the frame due then is drawn: a frame
    // whose successor is due already would never be seen.
    FrontendParts parts(const RunView& run) override {
        input_.emplace(run.timeline);
        if (page_kept_muted()) input_->mute_at_start();
        page_keys_.emplace(*input_);
        run_ahead_.emplace(*input_);
        page_viewer_.emplace(run.timeline, run.viewer, presenter_,
                             [this, &viewer = run.viewer, &timeline = run.timeline] {
                                 if (!viewer.help_shown() && !viewer.stats_shown()) return std::vector<std::string>{};
                                 const SoundFigures sound = viewer.stats_shown() ? audio_.figures() : SoundFigures{};
                                 return viewer_panel_lines(viewer, timeline, stats_, &sound, 80);
                             });
        inspector_.emplace(run.inspection);
        input_->on_inspector_key([this] { inspector_->toggle(); });
        page_viewer_->tell_inspector(&*inspector_);
        if (run.previews) {
            preview_.emplace(run.timeline, *run.previews);
            page_viewer_->update_too(*preview_);
        }
        FrontendParts parts;
        parts.presenting.emplace(Presenting{presenter_, pacer_, stats_, true, &audio_});
        parts.stats = &stats_;
        parts.audio = &audio_;
        parts.keys.push_back(&*page_keys_);
        parts.viewer_input = &*input_;
        parts.viewer_display = &*page_viewer_;
        // Paused, the page has its turn at each animation frame.
        parts.wait = [this] { clock_.sleep_until(clock_.now()); };
        parts.run_ahead = &*run_ahead_;
        return parts;
    }
    void program_ended(const ProgramEnd&, const pc::Machine&) override {
        if (page_viewer_) page_viewer_->ended();
    }
    SoundFigures sound_figures() override { return audio_.figures(); }
    // The screen the program left stays on the canvas (the advert's banner,
    // the intro's credits).
    void leave_screen(ProgramEnd&, const pc::Vga& vga) override {
        if (vga.frame_mode() == pc::FrameMode::text) {
            pc::Picture last;
            vga.scan_out(vga.start_address(), last);
            presenter_.show_picture(last);
        } else {
            presenter_.show_skipped();
        }
    }
    double cpu_share() const override { return clock_.busy_share(); }
    // The figures are the run's output on the page, not an error.
    void print_stats(const ProgramInfo& info, const std::string& line) override {
        std::printf("%s: %s\n", info.name, line.c_str());
    }

private:
    web::WebAudioOutput audio_;
    web::PageClock clock_;
    Pacer pacer_{clock_};
    PresentStats stats_;
    web::CanvasPresenter presenter_;
    std::optional<web::PageInput> input_;
    std::optional<web::PageKeys> page_keys_;
    std::optional<web::PageInspector> inspector_;
    std::optional<web::PageRunAhead> run_ahead_;
    std::optional<web::PageViewer> page_viewer_;
    std::optional<web::PagePreview> preview_;
};

}  // namespace

int run(int argc, char** argv, const ProgramInfo& info, const Program& program) {
    // The runtime starts with every permission masked, which would leave the
    // files a run writes unreadable: the page takes the usual 022.
    umask(022);
    int exit_code = 0;
    {
        PageFrontend frontend;
        exit_code = run_on(frontend, argc, argv, info, program);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    page_program_ended(exit_code);
    return exit_code;
}

}  // namespace host
