// Shows the frames on the page's canvas (the page scales them to 4:3 with
// sharp pixels); a picture goes to the page only when it changed.
#pragma once

#include "host/core/presenter.h"
#include "pc/vga.h"

namespace host::web {

class CanvasPresenter final : public Presenter {
public:
    bool prepare(const ShownFrame& frame) override;
    void show() override;
    // Puts a picture that is no frame of the run on the canvas (the screen a
    // program left behind).
    void show_picture(const pc::Picture& picture);
    // Shows the last frame prepared if it was skipped (a run's end must not
    // leave an older frame on the canvas).
    void show_skipped();

private:
    pc::Picture prepared_;
    bool shown_ = true;
};

}  // namespace host::web
