// The choices of a DOS menu waiting on the text screen, for the page's
// buttons: the rows "N) words" listed just above the row "ESC) ..." that the
// prompt follows, read from the screen as a reader would. A page without a
// keyboard offers them as buttons to tap, each labelled with its words (the
// screen's text is small on a phone).
#pragma once

#include <string>

#include "pc/vga.h"

namespace host::web {

// The choices a menu on `vga`'s text screen accepts, in screen order, one a
// line: the digit, a tab, the row's words in UTF-8 ("1\tNenhuma\n"); empty
// when no menu waits (graphics, or no such rows above the cursor).
std::string waiting_menu_choices(const pc::Vga& vga);

// Tells the page when the choices change.
class MenuChoices {
public:
    void show(const std::string& choices);

private:
    std::string shown_;
};

}  // namespace host::web
