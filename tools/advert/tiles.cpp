// Tiles A and B from their text art.
#include "generator.h"

namespace advert_gen {

// A character's position in `symbols` is its index in `colours`, so `colours` needs an entry for
// each symbol: with "ab" and {5, 9}, a 'b' becomes 9. Pixels run row by row, 3200 in all.
std::vector<std::uint8_t> tile(const std::filesystem::path& file, const std::string& symbols,
                               const std::vector<std::uint8_t>& colours) {
    constexpr int width = 80, height = 40;
    std::vector<std::uint8_t> pixels;
    int rows = 0, last_line = 0;
    for (const SourceLine& line : read_lines(file)) {
        // Comment lines count too, so the closing check reports the last line read, or 0 if there
        // was none.
        last_line = line.number;
        if (is_comment(line.text)) continue;
        if (line.text.empty()) fail(file, line.number, "blank line inside the tile");
        if (static_cast<int>(line.text.size()) != width)
            fail(file, line.number,
                 "a tile row is " + std::to_string(width) + " pixels, this one is " + std::to_string(line.text.size()));
        // A 41st row is reported at its own line; too few rows show only after the loop.
        if (++rows > height) fail(file, line.number, "a tile has " + std::to_string(height) + " rows");
        for (std::size_t x = 0; x < line.text.size(); ++x) {
            const std::size_t k = symbols.find(line.text[x]);
            if (k == std::string::npos)
                fail(file, line.number,
                     "column " + std::to_string(x + 1) + ": '" + std::string(1, line.text[x]) +
                         "' is none of the tile's colours (\"" + symbols + "\")");
            pixels.push_back(colours[k]);
        }
    }
    if (rows != height)
        fail(file, last_line, "a tile has " + std::to_string(height) + " rows, this one " + std::to_string(rows));
    return pixels;
}

}  // namespace advert_gen
