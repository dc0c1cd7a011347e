// The build-time generator of the advert's stored data: each piece is read
// from its editable source in advert/art (or computed from its formula) and
// checked against the rules of its stored format.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace advert_gen {

// A problem with a source file, as one line naming the file and the place.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct SourceLine {
    int number = 0;  // 1-based line number in the file
    std::string text;
};

// The lines of a text file without their line ends.
std::vector<SourceLine> read_lines(const std::filesystem::path& file);
// "file:line: message"
[[noreturn]] void fail(const std::filesystem::path& file, int line, const std::string& message);
// A line that holds a comment: "#" alone or "# " and text.
bool is_comment(const std::string& text);

std::vector<std::uint8_t> advert_palette();
std::vector<std::int16_t> bounce_table();
// An 80x40 tile as text art: one character a pixel, `symbols[i]` for `colours[i]`.
std::vector<std::uint8_t> tile(const std::filesystem::path& file, const std::string& symbols,
                               const std::vector<std::uint8_t>& colours);
std::vector<std::uint8_t> big_font(const std::filesystem::path& file);
std::vector<std::uint8_t> message_text(const std::filesystem::path& file);
std::vector<std::uint8_t> closing_screen(const std::filesystem::path& file);

}  // namespace advert_gen
