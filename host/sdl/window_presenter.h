// The window as the presenter of a run. It shows graphics frames from the
// first one on (text screens before that live in the terminal), or every
// frame when the console is the window; a frame whose picture has not
// changed is not drawn again. F12 saves the picture as shown.
#pragma once

#include <string>

#include "host/core/presenter.h"
#include "host/sdl/window.h"

namespace host {

class WindowPresenter final : public Presenter {
public:
    WindowPresenter(Window& window, bool console_in_window, std::string program_name)
        : window_(window), console_in_window_(console_in_window), program_name_(std::move(program_name)) {}

    bool prepare(const ShownFrame& frame) override;
    void show() override { window_.show(); }
    // screenshot_NNNN.png in the current folder, the first number free.
    void save_screenshot();
    Window& window() { return window_; }
    bool console_in_window() const { return console_in_window_; }

private:
    Window& window_;
    bool console_in_window_;
    std::string program_name_;
    int screenshot_counter_ = 0;
};

}  // namespace host
