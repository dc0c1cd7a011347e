// The page frontend: the canvas presenter paced by the page's clock, the
// page's keys and the viewer's controls with the timeline, Web Audio, and the DOS console on the VGA text screen, which
// stays on the canvas when the program ends. The page hears of the end from
// the run itself: with ASYNCIFY, main has long returned to the browser once
// the program has yielded, and the page lives on after the program.
#include "host/core/run.h"

#include <emscripten.h>

#include <cstdio>
#include <optional>
#include <sys/stat.h>

#include "host/core/frontend.h"
#include "host/core/pacing.h"
#include "host/web/page/canvas_presenter.h"
#include "host/web/page/page_clock.h"
#include "host/web/page/page_keys.h"
#include "host/web/page/page_viewer.h"
#include "host/web/page/web_audio.h"

namespace host {

namespace {

// clang-format off
EM_JS(void, page_program_ended, (int code), { webHost.exited(code); });
// clang-format on

// Web Audio as the last of the sound outputs; it plays only while the
// viewer runs at 1x.
class PageSound final : public SoundOutput {
public:
    PageSound(web::WebAudioOutput& audio, const Viewer* viewer) : audio_(audio), viewer_(viewer) {}
    void samples(const pc::AudioFormat& format, std::span<const std::int16_t> interleaved,
                 std::uint64_t time_us) override {
        if (viewer_ && !viewer_->audible()) return audio_.mute();
        audio_.samples(format, interleaved, time_us);
    }
    // A seek: what is queued is no longer the music.
    void restart() override { audio_.mute(); }

private:
    web::WebAudioOutput& audio_;
    const Viewer* viewer_;
};

class PageFrontend final : public Frontend {
public:
    std::string refusal(const Options& options) const override {
        if (options.record) return "--record is not available in the web build";
        if (options.contact_sheet) return "--contact-sheet is not available in the page";
        if (options.headless) return "--headless is not available in the page (use the node build)";
        if (options.console == ConsoleChoice::terminal) return "--console terminal is not available in the page";
        // The page offers the files a run wrote by their names, from one folder.
        const auto in_a_folder = [](const std::filesystem::path& file) { return file.has_parent_path(); };
        if (options.trace && in_a_folder(*options.trace))
            return "--trace takes a file name without a folder in the page";
        if (options.wav && in_a_folder(*options.wav)) return "--wav takes a file name without a folder in the page";
        for (const Screenshot& s : options.screenshots)
            if (in_a_folder(s.file)) return "--screenshot takes a file name without a folder in the page";
        return {};
    }
    std::optional<int> open(Options&, const ProgramInfo&) override { return std::nullopt; }
    std::unique_ptr<SoundOutput> sound_device(const Options&) override {
        return std::make_unique<PageSound>(audio_, viewer_);
    }
    // At each animation frame only the frame due then is drawn: a frame
    // whose successor is due already would never be seen.
    std::optional<Presenting> presenting(const Options&) override {
        clock_.emplace();
        pacer_.emplace(*clock_);
        return Presenting{presenter_, *pacer_, stats_, true, &audio_};
    }
    PresentStats* stats() override { return &stats_; }
    void take_viewer(Viewer& viewer) override { viewer_ = &viewer; }
    void take_timeline(const Timeline& timeline) override { timeline_ = &timeline; }
    void add_key_sources(pc::KeySources& keys, const ScriptedKeys&) override {
        keys.add(page_keys_);
        page_viewer_.emplace(*viewer_, *timeline_, presenter_, *clock_);
        keys.add(*page_viewer_);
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
    double cpu_share() const override { return clock_->busy_share(); }
    // The figures are the run's output on the page, not an error.
    void print_stats(const ProgramInfo& info, const std::string& line) override {
        std::printf("%s: %s\n", info.name, line.c_str());
    }

private:
    web::WebAudioOutput audio_;
    std::optional<web::PageClock> clock_;
    std::optional<Pacer> pacer_;
    PresentStats stats_;
    web::CanvasPresenter presenter_;
    web::PageKeys page_keys_;
    Viewer* viewer_ = nullptr;
    const Timeline* timeline_ = nullptr;
    std::optional<web::PageViewer> page_viewer_;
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
