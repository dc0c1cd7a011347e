// Shows the frames on the page's canvas (the page scales them to 4:3 with
// sharp pixels); a picture goes to the page only when it changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/core/presenter.h"
#include "host/web/page/menu_choices.h"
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
    // The virtual time of `frame`, when it is the last frame given to show.
    std::optional<std::uint64_t> time_of(std::uint64_t frame) const {
        if (!last_ || last_->number != frame) return std::nullopt;
        return last_->time_us;
    }

private:
    // The choices of a menu waiting on the screen prepared, for the page's
    // buttons.
    std::string prepared_choices_;
    MenuChoices menu_choices_;
    pc::Picture prepared_;
    std::optional<pc::FrameInfo> last_;
    bool shown_ = true;
};

}  // namespace host::web
