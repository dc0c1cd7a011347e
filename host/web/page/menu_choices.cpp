#include "host/web/page/menu_choices.h"

#include <emscripten.h>

#include <string_view>

#include "host/core/cp437_utf8.h"

namespace host::web {

namespace {

// clang-format off
EM_JS(void, page_menu_choices, (const char* choices), { webHost.menuChoices(UTF8ToString(choices)); });
// clang-format on

// The menus are DOS's, on the 80-column text screen.
constexpr int columns = 80;

// Row `row` of the text screen as characters (attributes left out).
std::string text_row(const pc::Vga& vga, int row) {
    std::string line;
    for (int column = 0; column < columns; ++column) {
        const std::uint32_t cell = static_cast<std::uint32_t>(row * columns + column) * 2u;
        line.push_back(static_cast<char>(vga.text_memory()[cell % pc::Vga::text_size]));
    }
    return line;
}

}  // namespace

std::string waiting_menu_choices(const pc::Vga& vga) {
    if (vga.frame_mode() != pc::FrameMode::text) return {};
    // The prompt is on the cursor's row; "ESC) ..." is the row above it.
    int row = vga.cursor_row() - 1;
    if (row < 0 || !text_row(vga, row).starts_with("ESC) ")) return {};
    std::string choices;
    for (--row; row >= 0; --row) {
        const std::string line = text_row(vga, row);
        if (line.size() < 3 || line[0] < '0' || line[0] > '9' || line[1] != ')' || line[2] != ' ') break;
        const std::size_t end = line.find_last_not_of(' ');
        std::string choice{line[0], '\t'};
        for (std::size_t i = 3; i <= end; ++i) append_cp437_as_utf8(choice, static_cast<std::uint8_t>(line[i]));
        choices.insert(0, choice + '\n');
    }
    return choices;
}

void MenuChoices::show(const std::string& choices) {
    if (choices == shown_) return;
    shown_ = choices;
    page_menu_choices(shown_.c_str());
}

}  // namespace host::web
