// The choices of a DOS menu waiting on the text screen, for the page's
// buttons: the digits of the rows "N) ..." listed just above the row
// "ESC) ..." that the prompt follows, read from the screen as a reader
// would. A page without a keyboard offers them as buttons to tap.
#pragma once

#include <string>

#include "pc/vga.h"

namespace host::web {

// The digits a menu on `vga`'s text screen accepts, in screen order; empty
// when no menu waits (graphics, or no such rows above the cursor).
std::string waiting_menu_choices(const pc::Vga& vga);

// Tells the page when the choices change.
class MenuChoices {
public:
    void show(const std::string& digits);

private:
    std::string shown_;
};

}  // namespace host::web
