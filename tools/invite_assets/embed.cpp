#include "embed.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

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
    out << "\nnamespace {\nconst std::uint8_t " << item.function << "_data[" << item.bytes.size()
        << "] = {";
    for (std::size_t i = 0; i < item.bytes.size(); ++i) {
      out << (i % 24 == 0 ? "\n  " : "") << static_cast<int>(item.bytes[i]) << ',';
    }
    out << "\n};\n}  // namespace\n\n"
        << "std::span<const std::uint8_t> " << item.function << "() { return " << item.function
        << "_data; }\n";
  }
  out << "\n}  // namespace invite::assets\n";
  // Write to a temporary name first so that a failed run leaves no half file.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary);
    file << out.str();
    if (!file) fail("cannot write " + temporary);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) fail("cannot write " + path);
}

}  // namespace invite_assets
