#include "host/sdl/window_presenter.h"

#include <cstdio>
#include <filesystem>

#include "host/outputs/output_file.h"
#include "host/outputs/png_writer.h"

namespace host {

bool WindowPresenter::prepare(const ShownFrame& frame) {
    if (!window_.shown() && !console_in_window_ && frame.info.mode != pc::FrameMode::graphics) return false;
    const pc::Picture& picture = frame.picture();
    const pc::Picture& last = window_.last_picture();
    if (window_.shown() && picture.width == last.width && picture.height == last.height && picture.rgb == last.rgb)
        return false;
    window_.draw(picture);
    return true;
}

void WindowPresenter::save_screenshot() {
    std::filesystem::path name;
    do {
        char buf[32];
        std::snprintf(buf, sizeof buf, "screenshot_%04d.png", ++screenshot_counter_);
        name = buf;
    } while (std::filesystem::exists(name));
    try {
        write_png(name, window_.last_picture());
        std::fprintf(stderr, "%s: saved %s\n", program_name_.c_str(), name.c_str());
    } catch (const OutputError& e) {
        std::fprintf(stderr, "%s: %s\n", program_name_.c_str(), e.what());
    }
}

}  // namespace host
