#include "embed.h"

#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/generated_source/generated_source.h"

namespace invite_assets {

void fail(const std::string& message) {
    std::cerr << "invite assets: " << message << "\n";
    std::exit(1);
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

void write_source(const std::string& path, const std::vector<Embedded>& items) {
    std::ostringstream out;
    out << "// Generated at build time by tools/invite_assets. Do not edit.\n"
           "#include \"invite/assets/assets.h\"\n\n"
           "namespace invite::assets {\n";
    for (const Embedded& item : items) {
        out << "\nnamespace {\n"
            << generated_source::array("const std::uint8_t " + item.function + "_data", item.bytes)
            << "}  // namespace\n\n"
            << "std::span<const std::uint8_t> " << item.function << "() { return " << item.function << "_data; }\n";
    }
    out << "\n}  // namespace invite::assets\n";
    try {
        generated_source::write(path, out.str());
    } catch (const std::exception& e) {
        fail(e.what());
    }
}

}  // namespace invite_assets
