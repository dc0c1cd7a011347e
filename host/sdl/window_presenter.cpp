/*
 * Draws a frame only when it differs from the picture in the window, and saves that last picture
 * as a numbered PNG. prepare draws without showing: true means a new picture is waiting for the
 * window's show().
 */
#include "host/sdl/window_presenter.h"

#include <cstdio>
#include <filesystem>

#include "host/outputs/output_file.h"
#include "host/outputs/png_writer.h"

namespace host {

bool WindowPresenter::prepare(const ShownFrame& frame) {
    // A frame that is not graphics does not open the window by itself.
    if (!window_.shown() && !console_in_window_ && frame.info.mode != pc::FrameMode::graphics) return false;
    const pc::Picture& picture = frame.picture();
    const pc::Picture& last = window_.last_picture();
    if (window_.shown() && picture.width == last.width && picture.height == last.height && picture.rgb == last.rgb)
        return false;
    window_.draw(picture);
    return true;
}

void WindowPresenter::save_screenshot() {
    std::error_code ec;
    if (!screenshot_folder_.empty()) std::filesystem::create_directories(screenshot_folder_, ec);
    std::filesystem::path name;
    // Counts up past names already taken: from 0, with 0001 and 0002 on disk, it writes
    // screenshot_0003.png.
    do {
        char buf[32];
        std::snprintf(buf, sizeof buf, "screenshot_%04d.png", ++screenshot_counter_);
        name = screenshot_folder_ / buf;
    } while (std::filesystem::exists(name, ec));
    std::string said;
    try {
        write_png(name, window_.last_picture());
        said = "saved " + name.string();
    } catch (const OutputError& e) {
        said = e.what();
    }
    // On stderr for a terminal, in the window for everyone.
    std::fprintf(stderr, "%s: %s\n", program_name_.c_str(), said.c_str());
    window_.show_notice(said);
}

}  // namespace host
