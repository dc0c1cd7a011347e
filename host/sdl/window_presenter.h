// The window as the presenter of a run. It shows graphics frames from the
// first one on (text screens before that live in the terminal), or every
// frame when the console is the window; a frame whose picture has not
// changed is not drawn again. F12 saves the picture as shown, and the window
// says where for a moment.
#pragma once

#include <filesystem>
#include <string>

#include "host/core/presenter.h"
#include "host/sdl/window.h"

namespace host {

class WindowPresenter final : public Presenter {
public:
    // Screenshots go into `screenshot_folder` (empty: the current folder).
    WindowPresenter(Window& window, bool console_in_window, std::string program_name,
                    std::filesystem::path screenshot_folder = {})
        : window_(window),
          console_in_window_(console_in_window),
          program_name_(std::move(program_name)),
          screenshot_folder_(std::move(screenshot_folder)) {}

    bool prepare(const ShownFrame& frame) override;
    void show() override { window_.show(); }
    // screenshot_NNNN.png in the screenshot folder, the first number free.
    void save_screenshot();
    Window& window() { return window_; }
    bool console_in_window() const { return console_in_window_; }

private:
    Window& window_;
    bool console_in_window_;
    std::string program_name_;
    std::filesystem::path screenshot_folder_;
    int screenshot_counter_ = 0;
};

}  // namespace host
