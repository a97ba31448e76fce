// Writes a filelist.cfg from a text description, for fixtures and the demo installation.
//   qxfilelist DESCRIPTION OUTPUT
// DESCRIPTION lines: "<file number> <root name> [<display name> [<logical name>]]", fields
// separated by "|" when a name holds blanks ("3|DATA/CUST|Customers|CUSTOMER"). Entry 0
// names "filelist.cfg", as the terminal installer writes it.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Entry n begins at byte n * 128, so entry 3 covers bytes 384 to 511.
constexpr size_t ENTRY_SIZE = 128;

struct ENTRY_T {
  std::string root, display, logical;
};

// A bar anywhere in the line makes it the only separator: blanks around a name then stay part of
// it, and an empty field keeps its place, so "3|DATA/CUST||CUSTOMER" has an empty third part.
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> parts;
  if (line.find('|') != std::string::npos) {
    std::stringstream s(line);
    std::string p;
    while (std::getline(s, p, '|')) parts.push_back(p);
  } else {
    std::stringstream s(line);
    std::string p;
    while (s >> p) parts.push_back(p);
  }
  return parts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: qxfilelist DESCRIPTION OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "qxfilelist: cannot read " << argv[1] << "\n";
    return 1;
  }
  std::map<int, ENTRY_T> entries;
  std::string line;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> p = split(line);
    // atoi gives 0 for text that is no number, which the range test refuses; a line of blanks
    // alone has no parts and gets -1.
    int n = p.empty() ? -1 : std::atoi(p[0].c_str());
    if (p.size() < 2 || n < 1 || n > 255) {
      std::cerr << argv[1] << ":" << line_number << ": expected a file number 1..255 and a root name\n";
      return 1;
    }
    ENTRY_T e{p[1], p.size() > 2 ? p[2] : "", p.size() > 3 ? p[3] : ""};
    // The names go to offsets 0, 41 and 74 of the entry, so the longest root and display name
    // still leave a zero byte before the next name.
    if (e.root.size() > 40 || e.display.size() > 32 || e.logical.size() > 15) {
      std::cerr << argv[1] << ":" << line_number << ": a name is longer than its field\n";
      return 1;
    }
    // A later line with the same number replaces the earlier one.
    entries[n] = e;
  }
  int highest = entries.empty() ? 0 : entries.rbegin()->first;
  // Numbers not described stay as zeros: with only file 3 given, the output is 4 * 128 = 512
  // bytes.
  std::string bytes(ENTRY_SIZE * size_t(highest + 1), '\0');
  std::memcpy(&bytes[0], "filelist.cfg", 12);
  for (const auto& [n, e] : entries) {
    size_t at = ENTRY_SIZE * size_t(n);
    std::memcpy(&bytes[at], e.root.data(), e.root.size());
    std::memcpy(&bytes[at + 41], e.display.data(), e.display.size());
    std::memcpy(&bytes[at + 74], e.logical.data(), e.logical.size());
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) {
    std::cerr << "qxfilelist: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
