// The converter of the page texts: what it makes of a source, and the one-line
// errors that stop the build when a page breaks the rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace {

struct Conversion {
    int status;
    std::string output;
};

// Runs the converter on `source` and returns its exit status and messages.
Conversion convert(const std::string& source) {
    // Each conversion its own folder: ctest runs the tests side by side, and
    // other builds on the machine share the temporary folder.
    const test_kit::ScratchFolder folder("text_pages");
    const std::string in = (folder.path() / "pages.txt").string(), out = (folder.path() / "pages.cpp").string();
    std::ofstream(in, std::ios::binary) << source;
    const std::string command = std::string(MAKE_TEXT_PAGES) + " " + in + " " + out + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = pclose(pipe);
    std::ifstream generated(out);
    if (status == 0 && !generated) output += "no output file";
    return {status, output};
}

// `count` pages of twelve lines; line `line` of page `page` may read `text`
// instead, and that page may have `lines_in_page` lines.
std::string pages(int count = 11, int page = 0, int line = 0, const std::string& text = "", int lines_in_page = 12) {
    std::ostringstream s;
    s << "A comment line\n";
    for (int p = 1; p <= count; ++p) {
        s << "\nPage " << p << "\n";
        for (int l = 1; l <= (p == page ? lines_in_page : 12); ++l)
            s << '|' << (p == page && l == line ? text : "   Uma linha de página") << "|\n";
    }
    return s.str();
}

}  // namespace

TEST(TextPagesSource, ConvertsElevenPagesWithOrWithoutTheClosingBar) {
    EXPECT_EQ(convert(pages()).status, 0);
    std::string open_line = pages();
    open_line.replace(open_line.find("página|\n"), 9, "página\n");
    EXPECT_EQ(convert(open_line).status, 0) << "a line may leave out the closing bar";
}

TEST(TextPagesSource, NamesThePlaceOfEveryBrokenRule) {
    struct Case {
        const char* what;
        std::string source;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"a letter outside the set", pages(11, 4, 5, " um índio"), "page 4, line 5, column 5: 'í' (U+00ED)"},
        {"a capital accent", pages(11, 2, 3, " ÁGUA"), "page 2, line 3, column 2: 'Á'"},
        {"a code above z", pages(11, 1, 2, " {chaves}"), "page 1, line 2, column 2"},
        {"a line of 31", pages(11, 6, 7, " 123456789012345678901234567890"),
         "page 6, line 7, column 31: line is longer than 30"},
        {"a page not beginning with a blank", pages(11, 9, 1, "Sem recuo"),
         "page 9, line 1, column 1: a page must begin with a blank"},
        {"a page of 11 lines", pages(11, 5, 0, "", 11), "page 5 has 11 lines, not 12"},
        {"a page of 13 lines", pages(11, 5, 0, "", 13), "page 5 has more than 12 lines"},
        {"ten pages", pages(10), "10 pages, not 11"},
        {"broken UTF-8", pages(11, 3, 3, " caf\xC3"), "page 3, line 3, column 5: an invalid UTF-8 sequence"},
    };
    for (const Case& c : cases) {
        const Conversion run = convert(c.source);
        EXPECT_NE(run.status, 0) << c.what;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.what << ": " << run.output;
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << c.what << ": one line";
    }
}
